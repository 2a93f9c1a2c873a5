#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
ConsoleEventHandler event_handler = nullptr;
// Held by the study while it writes a line; the event's thread waits for it.
SRWLOCK events_held = SRWLOCK_INIT;

// The system calls this on a thread it creates for the event.
BOOL WINAPI on_control(DWORD control) {
  ConsoleEvent event;
  switch (control) {
    case CTRL_C_EVENT: event = ConsoleEvent::control_c; break;
    case CTRL_BREAK_EVENT: event = ConsoleEvent::control_break; break;
    case CTRL_CLOSE_EVENT: event = ConsoleEvent::window_close; break;
    default: return FALSE;  // log-off and shut-down: the system's own handling
  }
  AcquireSRWLockExclusive(&events_held);
  event_handler(event);
  ReleaseSRWLockExclusive(&events_held);
  return TRUE;
}
}  // namespace

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  SetConsoleCtrlHandler(on_control, TRUE);
}

// The ending's claim lets no other thread end the process: an event's
// thread finds the ending taken and leaves the status to it.
void hold_ending_signals() {}

void hold_console_events() { AcquireSRWLockExclusive(&events_held); }
void release_console_events() { ReleaseSRWLockExclusive(&events_held); }

}  // namespace adequacy::platform
