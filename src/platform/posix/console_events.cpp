#include "platform/posix/console_events.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/platform.h"
#include "platform/posix/syscalls.h"

namespace adequacy::platform {

// The process stays single-threaded: the events come as signals on the
// thread that computes, and a handler does only what is safe there.
// first_pending is set by compare-and-swap: a fault signal another process
// sent may interrupt the handler of another. Word-sized, as the ending's
// other flags: lock-free wherever the processor has a compare-and-swap, and
// on ARMv5 (armel) libgcc's call into the kernel's own helper, which is as
// safe in a handler.
namespace posix {
volatile std::sig_atomic_t held = 0;
std::atomic<int> first_pending{0};
}  // namespace posix

namespace {
using posix::first_pending;
using posix::held;
ConsoleEventHandler event_handler = nullptr;
// Set by the hold that comes before the ending's claim: from then on every
// request to end is dropped.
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

// Signals whose default action does not end the process, and the
// processor's own faults: a blocked fault of the program's own is forced to
// its default action by the kernel, so they must always reach the guard.
constexpr int never_held[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGCHLD,
                              SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH};

// Signal-safe. Ends the run for `signal_number`, or returns when the ending
// is already claimed.
void deliver(int signal_number) {
  if (claimed != 0) return;
  switch (signal_number) {
    case SIGINT: event_handler(ConsoleEvent::control_c); break;
    case SIGQUIT: event_handler(ConsoleEvent::control_break); break;
    case SIGHUP: event_handler(ConsoleEvent::window_close); break;
    default: posix::end_by_default_action(signal_number);
  }
}

// The handler of every console and ending signal. Signal-safe. The signal
// is noted unless one came first; unless held, the first is served at once.
// When it returns (held, or the run is already ending), the code it
// interrupted finds errno as it left it.
void on_signal(int signal_number) {
  const int interrupted_errno = errno;
  int none = 0;
  first_pending.compare_exchange_strong(none, signal_number);
  if (held == 0) posix::serve_held_event();
  errno = interrupted_errno;
}

// Installs `action` for `signal_number` unless the parent left it ignored
// (nohup, a background job of a script): that stays ignored. If the handler
// cannot be set, the default action stands.
void take_over(int signal_number, const struct sigaction& action, sigset_t& unblock) {
  struct sigaction inherited {};
  if (posix::sys.sigaction(signal_number, nullptr, &inherited) != 0) return;
  if (inherited.sa_handler == SIG_IGN) return;
  if (posix::sys.sigaction(signal_number, &action, nullptr) == 0) sigaddset(&unblock, signal_number);
}
}  // namespace

void start_console_events(ConsoleEventHandler handler) {
  event_handler = handler;
  struct sigaction action {};
  action.sa_handler = on_signal;
  // No SA_RESTART: a write blocked on a stalled pipe or terminal is
  // interrupted, and the event is served there.
  action.sa_flags = 0;
  // While one of them is served, every signal that could end the process
  // waits: an ending is not cut short by another.
  posix::terminating_signal_mask(action.sa_mask);
  sigset_t unblock;
  sigemptyset(&unblock);
  for (const int s : console_signals) take_over(s, action, unblock);
  for (const int s : ending_signals) take_over(s, action, unblock);
  // A parent that blocked them would otherwise hold every event back.
  posix::sys.sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void hold_console_events() { posix::hold_events(); }

void release_console_events() { posix::release_events(); }

void hold_ending_signals() {
  // First the flag, then the mask: a signal that comes in between finds the
  // flag and is dropped.
  claimed = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  sigset_t ending;
  posix::terminating_signal_mask(ending);
  posix::sys.sigprocmask(SIG_BLOCK, &ending, nullptr);
}

namespace posix {
void terminating_signal_mask(sigset_t& mask) {
  sigfillset(&mask);
  for (const int s : never_held) sigdelset(&mask, s);
}

void request_ending(int signal_number) { on_signal(signal_number); }

void serve_held_event() {
  const int signal_number = first_pending.load();
  if (signal_number == 0) return;
  // Still noted while it is served: a signal that interrupts this serves the
  // same one. It returns only when the ending is already claimed (or, in a
  // test, when the handler returns): then it is done.
  deliver(signal_number);
  int served = signal_number;
  first_pending.compare_exchange_strong(served, 0);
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
  sys.sigprocmask(SIG_UNBLOCK, &only, nullptr);
}
}  // namespace posix

}  // namespace adequacy::platform
