#include "platform/posix/console_events.h"

#include <atomic>
#include <cerrno>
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
// Set by the ending's claim: from then on every request to end is dropped.
volatile std::sig_atomic_t claimed = 0;

constexpr int console_signals[] = {
    SIGINT,   // control-C
    SIGQUIT,  // control-BREAK
    SIGHUP,   // the terminal went away: window-CLOSE
};
// Requests to end the process that the program does not report: `timeout`,
// `kill`, a batch scheduler or a service manager, an expired timer. They keep
// their default action, only later: the kernel cuts a write short when a
// fatal signal is pending, and a file must never end inside a line.
constexpr int ending_signals[] = {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

// Signal-safe.
void deliver(int signal_number) {
  if (claimed != 0) return;
  switch (signal_number) {
    case SIGINT: event_handler(ConsoleEvent::control_c); break;
    case SIGQUIT: event_handler(ConsoleEvent::control_break); break;
    case SIGHUP: event_handler(ConsoleEvent::window_close); break;
    default: posix::end_by_default_action(signal_number);
  }
}

// The handler of every console and ending signal. Signal-safe. When it
// returns (the event was noted, or the run is already ending), the code it
// interrupted finds errno as it left it.
void on_signal(int signal_number) {
  const int interrupted_errno = errno;
  if (held != 0) {
    // The first event is the one that ends the run.
    if (pending == 0) pending = signal_number;
  } else {
    deliver(signal_number);
  }
  errno = interrupted_errno;
}

// Installs `action` for `signal_number` unless the parent left it ignored
// (nohup, a background job of a script): that stays ignored. If the handler
// cannot be set, the default action stands.
void take_over(int signal_number, const struct sigaction& action, sigset_t& unblock) {
  struct sigaction inherited {};
  if (sigaction(signal_number, nullptr, &inherited) != 0) return;
  if (inherited.sa_handler == SIG_IGN) return;
  if (sigaction(signal_number, &action, nullptr) == 0) sigaddset(&unblock, signal_number);
}
}  // namespace

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  struct sigaction action {};
  action.sa_handler = on_signal;
  // No SA_RESTART: a write blocked on a stalled pipe or terminal is
  // interrupted, and the event is served there.
  action.sa_flags = 0;
  // While one of them is served, the others wait: an ending is not cut short
  // by another.
  posix::ending_signal_mask(action.sa_mask);
  sigset_t unblock;
  sigemptyset(&unblock);
  for (const int s : console_signals) take_over(s, action, unblock);
  for (const int s : ending_signals) take_over(s, action, unblock);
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

void hold_ending_signals() {
  claimed = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  sigset_t ending;
  posix::ending_signal_mask(ending);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
}

namespace posix {
void ending_signal_mask(sigset_t& mask) {
  sigemptyset(&mask);
  for (const int s : console_signals) sigaddset(&mask, s);
  for (const int s : ending_signals) sigaddset(&mask, s);
}

void request_ending(int signal_number) { on_signal(signal_number); }

void serve_held_event() {
  const int signal_number = pending;
  if (signal_number == 0) return;
  pending = 0;
  deliver(signal_number);
}

void end_by_default_action(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Raised while still blocked (inside its own handler), it is delivered as
  // soon as it is unblocked.
  raise(signal_number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}
}  // namespace posix

}  // namespace adequacy::platform
