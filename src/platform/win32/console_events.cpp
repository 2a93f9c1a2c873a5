#include <windows.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/win32/handles.h"

namespace adequacy::platform {

namespace {
// A lock made before the program runs. A critical section's try, unlike a
// slim reader/writer lock's, is there on every Windows the program runs on.
struct Lock {
  Lock() { InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
};

ConsoleEventHandler event_handler = nullptr;
// Held by the study while it writes a line; the event's thread waits for it.
Lock events_held;
// The thread that computes, whose waiting console write an event cancels.
HANDLE study_thread = nullptr;
bool held_by_study = false;  // only the study's thread reads and writes it
std::atomic<int> events_waiting{0};
// Orders an event's cancel against the end of the write it is meant for: a
// cancel is made only while the study waits in a write that may be
// cancelled, never once that write has returned (the first line's read of
// the bytes to put back, a take-back's restoring write).
Lock cancel_guard;
bool study_waits_in_write = false;  // under cancel_guard
}  // namespace

// The system calls this on a thread it creates for the event.
BOOL WINAPI win32::on_console_control(DWORD control) {
  ConsoleEvent event;
  switch (control) {
    case CTRL_C_EVENT: event = ConsoleEvent::control_c; break;
    case CTRL_BREAK_EVENT: event = ConsoleEvent::control_break; break;
    case CTRL_CLOSE_EVENT: event = ConsoleEvent::window_close; break;
    default: return FALSE;  // log-off and shut-down: the system's own handling
  }
  // A study write to a console in selection mode would keep the events held
  // until it returns: it is cancelled, and the study lets the event run.
  // Any other write that waits (a full pipe) is completed first.
  ++events_waiting;
  while (!TryEnterCriticalSection(&events_held.section)) {
    EnterCriticalSection(&cancel_guard.section);
    if (study_waits_in_write && study_thread != nullptr) CancelSynchronousIo(study_thread);
    LeaveCriticalSection(&cancel_guard.section);
    Sleep(1);
  }
  --events_waiting;
  // Ends the process, unless the run is already ending on the study's thread.
  event_handler(event);
  LeaveCriticalSection(&events_held.section);
  // Returning from a closed window's event ends the process at once, and
  // would cut the ending under way, its report and its status: this thread
  // waits for that ending instead (Windows gives it some seconds).
  if (control == CTRL_CLOSE_EVENT) wait_for_end();
  return TRUE;
}

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &study_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(win32::on_console_control, TRUE);
}

// The ending's claim lets no other thread end the process: an event's
// thread finds the ending taken and leaves the status to it.
void hold_ending_signals() {}

void hold_console_events() {
  EnterCriticalSection(&events_held.section);
  held_by_study = true;
}
void release_console_events() {
  // An event that came while the line was written is served now, before
  // the study goes on, as a signal held on POSIX is at its release: the run
  // ends by it, whatever the study would do next.
  win32::serve_held_event();
  held_by_study = false;
  LeaveCriticalSection(&events_held.section);
}

void win32::begin_cancellable_write() {
  EnterCriticalSection(&cancel_guard.section);
  study_waits_in_write = true;
  LeaveCriticalSection(&cancel_guard.section);
}

void win32::end_cancellable_write() {
  EnterCriticalSection(&cancel_guard.section);
  study_waits_in_write = false;
  LeaveCriticalSection(&cancel_guard.section);
}

bool win32::waits_in_cancellable_write() {
  EnterCriticalSection(&cancel_guard.section);
  const bool waits = study_waits_in_write;
  LeaveCriticalSection(&cancel_guard.section);
  return waits;
}

bool win32::an_event_waits() { return events_waiting.load() != 0; }

void win32::serve_held_event() {
  if (!held_by_study || events_waiting == 0) return;
  LeaveCriticalSection(&events_held.section);
  while (events_waiting != 0) Sleep(1);
  EnterCriticalSection(&events_held.section);
}

}  // namespace adequacy::platform
