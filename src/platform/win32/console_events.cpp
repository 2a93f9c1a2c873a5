#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
ConsoleEventHandler event_handler = nullptr;

// The system calls this on a thread it creates for the event.
BOOL WINAPI on_control(DWORD control) {
  switch (control) {
    case CTRL_C_EVENT: event_handler(ConsoleEvent::control_c); return TRUE;
    case CTRL_BREAK_EVENT: event_handler(ConsoleEvent::control_break); return TRUE;
    case CTRL_CLOSE_EVENT: event_handler(ConsoleEvent::window_close); return TRUE;
    default: return FALSE;  // log-off and shut-down: the system's own handling
  }
}
}  // namespace

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  SetConsoleCtrlHandler(on_control, TRUE);
}

}  // namespace adequacy::platform
