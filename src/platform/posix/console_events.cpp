#include "platform/posix/console_events.h"

#include <csignal>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/syscalls.h"

namespace adequacy::platform {

namespace posix {
volatile std::sig_atomic_t first_noted = 0;

void note_signal_handler(int signal_number) { note_signal(signal_number); }
}  // namespace posix

namespace {
using posix::first_noted;
ConsoleEventHandler event_handler = nullptr;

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
  first_noted = 0;
  struct sigaction action {};
  action.sa_handler = posix::note_signal_handler;
  // No SA_RESTART: a write blocked on a stalled pipe or terminal, or the
  // open of a FIFO that waits for its reader, is interrupted, and the event
  // is served there.
  action.sa_flags = 0;
  posix::terminating_signal_mask(action.sa_mask);
  sigset_t unblock;
  sigemptyset(&unblock);
  for (const int s : console_signals) take_over(s, action, unblock);
  for (const int s : ending_signals) take_over(s, action, unblock);
  // A parent that blocked them would otherwise hold every event back.
  posix::sys.sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

// A line is never cut by an event: none is served before its release.
void hold_console_events() {}

void release_console_events() { posix::serve_if_noted(); }

void serve_noted_event() { posix::serve_if_noted(); }

void hold_ending_signals() {
  // First no more noting, then the mask: a signal that comes in between,
  // or a fault signal another process sends later, finds it closed and is
  // dropped. One noted before stays, and is the one a safe point serves.
  if (first_noted == 0) first_noted = posix::closed;
  sigset_t ending;
  posix::terminating_signal_mask(ending);
  posix::sys.sigprocmask(SIG_BLOCK, &ending, nullptr);
}

void end_process_as_requested() {
  const int signal_number = first_noted;
  posix::end_by_default_action(signal_number != 0 ? signal_number : SIGTERM);
}

namespace posix {
void terminating_signal_mask(sigset_t& mask) {
  sigfillset(&mask);
  for (const int s : never_held) sigdelset(&mask, s);
}

void serve_noted() {
  const int signal_number = first_noted;
  switch (signal_number) {
    case 0:
    case closed: return;
    case SIGINT: event_handler(ConsoleEvent::control_c); break;
    case SIGQUIT: event_handler(ConsoleEvent::control_break); break;
    case SIGHUP: event_handler(ConsoleEvent::window_close); break;
    default: event_handler(ConsoleEvent::request_to_end); break;
  }
  // It returns only when the ending is claimed already (or, in a test, when
  // the handler returns): then it is done.
  if (first_noted == signal_number) first_noted = 0;
}

void end_by_default_action(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Raised while blocked (the ending's hold), it is delivered as soon as it
  // is unblocked.
  raise(signal_number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sys.sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal_number);
}
}  // namespace posix

}  // namespace adequacy::platform
