#include <csignal>
#include <pthread.h>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
ConsoleEventHandler event_handler = nullptr;

sigset_t console_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);   // control-C
  sigaddset(&set, SIGQUIT);  // control-BREAK
  sigaddset(&set, SIGHUP);   // the terminal went away: window-CLOSE
  return set;
}

void* event_thread(void*) {
  const sigset_t set = console_signals();
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) != 0) continue;
    switch (signal_number) {
      case SIGINT: event_handler(ConsoleEvent::control_c); break;
      case SIGQUIT: event_handler(ConsoleEvent::control_break); break;
      case SIGHUP: event_handler(ConsoleEvent::window_close); break;
      default: break;
    }
  }
}
}  // namespace

void start_console_events(ConsoleEventHandler handler) {
  // A reader that has gone away, or a file that reaches the size limit, makes
  // a write fail (EPIPE, EFBIG) instead of killing the process, so the
  // failure is reported like any other.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  event_handler = handler;
  // Blocked here, before any thread exists, so every thread inherits the mask
  // and only the event thread ever takes these signals.
  const sigset_t set = console_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t thread;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_create(&thread, &attributes, event_thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace adequacy::platform
