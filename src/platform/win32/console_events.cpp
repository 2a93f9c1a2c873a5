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
// The first event that came, as its ConsoleEvent + 1, until the study takes
// it; 0 before any; `closed` once the study took one or claimed its ending,
// so that no later event is noted.
constexpr int closed = -1;
std::atomic<int> noted{0};
// The thread that computes, whose waiting console write an event cancels.
HANDLE study_thread = nullptr;
// Orders an event's cancel against the end of the write it is meant for: a
// cancel is made only while the study waits in a write that may be
// cancelled, never once that write has returned (the first line's read of
// the bytes to put back, a take-back's restoring write).
Lock cancel_guard;
bool study_waits_in_write = false;  // under cancel_guard
}  // namespace

// The system calls this on a thread it creates for the event. The event is
// only noted here: the study serves it on its own thread at its next safe
// point, so the ending never runs beside a line being written.
BOOL WINAPI win32::on_console_control(DWORD control) {
  ConsoleEvent event;
  switch (control) {
    case CTRL_C_EVENT: event = ConsoleEvent::control_c; break;
    case CTRL_BREAK_EVENT: event = ConsoleEvent::control_break; break;
    case CTRL_CLOSE_EVENT: event = ConsoleEvent::window_close; break;
    default: return FALSE;  // log-off and shut-down: the system's own handling
  }
  int none = 0;
  const int mine = static_cast<int>(event) + 1;
  if (noted.compare_exchange_strong(none, mine)) {
    // A study write to a console in selection mode would keep the event
    // waiting until it returns: it is cancelled, and the study serves the
    // event there. Any other write that waits (a full pipe) is completed
    // first.
    while (noted.load() == mine) {
      EnterCriticalSection(&cancel_guard.section);
      if (study_waits_in_write && study_thread != nullptr) CancelSynchronousIo(study_thread);
      LeaveCriticalSection(&cancel_guard.section);
      Sleep(1);
    }
  }
  // Returning from a closed window's event ends the process at once, and
  // would cut the ending under way, its report and its status: this thread
  // waits for that ending instead (Windows gives it some seconds).
  if (control == CTRL_CLOSE_EVENT) wait_for_end();
  return TRUE;
}

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  noted.store(0);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &study_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(win32::on_console_control, TRUE);
}

// The ending's claim: no event is noted from now on. One noted before stays
// noted, for the safe point the claimer may still pass.
void hold_ending_signals() {
  int none = 0;
  noted.compare_exchange_strong(none, closed);
}

// A line is never cut by an event: none is served before its release.
void hold_console_events() {}
void release_console_events() { win32::serve_noted(); }
void serve_noted_event() { win32::serve_noted(); }

// No request to end reaches a Windows program as an event.
void end_process_as_requested() { end_process(1); }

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

bool win32::an_event_waits() { return noted.load() > 0; }

// Taken once: the event's thread stops cancelling, and the run ends by the
// event unless it is ending already.
void win32::serve_noted() {
  const int event = noted.load();
  if (event <= 0) return;
  noted.store(closed);
  event_handler(static_cast<ConsoleEvent>(event - 1));
}

}  // namespace adequacy::platform
