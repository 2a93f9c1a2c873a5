#include <windows.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/win32/handles.h"

namespace adequacy::platform {

namespace {
ConsoleEventHandler event_handler = nullptr;
// Held by the study while it writes a line; the event's thread waits for it.
SRWLOCK events_held = SRWLOCK_INIT;
// The thread that computes, whose waiting write an event cancels.
HANDLE study_thread = nullptr;
bool held_by_study = false;  // only the study's thread reads and writes it
std::atomic<int> events_waiting{0};

// The system calls this on a thread it creates for the event.
BOOL WINAPI on_control(DWORD control) {
  ConsoleEvent event;
  switch (control) {
    case CTRL_C_EVENT: event = ConsoleEvent::control_c; break;
    case CTRL_BREAK_EVENT: event = ConsoleEvent::control_break; break;
    case CTRL_CLOSE_EVENT: event = ConsoleEvent::window_close; break;
    default: return FALSE;  // log-off and shut-down: the system's own handling
  }
  // A study write that waits (a console in selection mode, a full pipe)
  // would keep the events held until it returns: it is cancelled, and the
  // study lets the event run.
  ++events_waiting;
  while (!TryAcquireSRWLockExclusive(&events_held)) {
    if (study_thread != nullptr) CancelSynchronousIo(study_thread);
    Sleep(1);
  }
  --events_waiting;
  // Ends the process, unless the run is already ending on the study's thread.
  event_handler(event);
  ReleaseSRWLockExclusive(&events_held);
  // Returning from a closed window's event ends the process at once, and
  // would cut the ending under way, its report and its status: this thread
  // waits for that ending instead (Windows gives it some seconds).
  if (control == CTRL_CLOSE_EVENT) wait_for_end();
  return TRUE;
}
}  // namespace

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &study_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(on_control, TRUE);
}

// The ending's claim lets no other thread end the process: an event's
// thread finds the ending taken and leaves the status to it.
void hold_ending_signals() {}

void hold_console_events() {
  AcquireSRWLockExclusive(&events_held);
  held_by_study = true;
}
void release_console_events() {
  held_by_study = false;
  ReleaseSRWLockExclusive(&events_held);
}

void win32::serve_held_event() {
  if (!held_by_study || events_waiting == 0) return;
  ReleaseSRWLockExclusive(&events_held);
  while (events_waiting != 0) Sleep(1);
  AcquireSRWLockExclusive(&events_held);
}

}  // namespace adequacy::platform
