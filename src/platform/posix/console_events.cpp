#include "platform/posix/console_events.h"

#include <atomic>
#include <csignal>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
ConsoleEventHandler event_handler = nullptr;
// The process stays single-threaded: the events come as signals on the
// thread that computes, and a handler does only what is safe there. While
// held, a signal is noted and served at the release.
volatile std::sig_atomic_t held = 0;
volatile std::sig_atomic_t pending = 0;

constexpr int console_signals[] = {
    SIGINT,   // control-C
    SIGQUIT,  // control-BREAK
    SIGHUP,   // the terminal went away: window-CLOSE
};

void deliver(int signal_number) {
  switch (signal_number) {
    case SIGINT: event_handler(ConsoleEvent::control_c); break;
    case SIGQUIT: event_handler(ConsoleEvent::control_break); break;
    case SIGHUP: event_handler(ConsoleEvent::window_close); break;
    default: break;
  }
}

void on_console_signal(int signal_number) {
  if (held != 0) {
    // The first event is the one that ends the run.
    if (pending == 0) pending = signal_number;
    return;
  }
  deliver(signal_number);
}
}  // namespace

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  struct sigaction action {};
  action.sa_handler = on_console_signal;
  // No SA_RESTART: a write blocked on a stalled pipe or terminal is
  // interrupted, and the event is served there.
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (const int s : console_signals) sigaddset(&action.sa_mask, s);
  sigset_t unblock;
  sigemptyset(&unblock);
  for (const int s : console_signals) {
    struct sigaction inherited {};
    if (sigaction(s, nullptr, &inherited) != 0) continue;
    // nohup, or a background job of a script: what the parent ignored stays
    // ignored. If the handler cannot be set, the default action stands.
    if (inherited.sa_handler == SIG_IGN) continue;
    if (sigaction(s, &action, nullptr) == 0) sigaddset(&unblock, s);
  }
  // A parent that blocked them would otherwise hold every event back.
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void hold_console_events() {
  held = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void release_console_events() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  held = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A signal from here on is delivered at once; one noted before is served now.
  posix::serve_held_event();
}

namespace posix {
void serve_held_event() {
  const int signal_number = pending;
  if (signal_number == 0) return;
  pending = 0;
  deliver(signal_number);
}
}  // namespace posix

}  // namespace adequacy::platform
