// The ending's contract through the system-call seam: at each system call an
// ending makes (the failed line and its take-back, the claim's hold, the
// report's writes, the close), a signal of each kind in the contract's
// table arrives, and the run must end as the table says: one status, one
// whole report or none, and a load file of whole lines.
//
// Each case runs the real load file, reporter and ending in a child process
// of its own, in a fresh directory, with the program's own signal handling.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/syscalls.h"
#include "runtime/ending.h"
#include "runtime/processor_events.h"
#include "textout/loadfile.h"

namespace adequacy {
namespace {

using platform::posix::sys;
using platform::posix::system_calls;

// --- Where the signals arrive ----------------------------------------------

enum class Call { line_write, take_back, hold, report_write, close };

struct Trigger {
  Call call;
  int occurrence;             // the n-th such call, from 1
  std::vector<int> signals;   // sent in this order right after the call
};
Trigger trigger;
int calls_seen[5];
int load_fd = -1;
int load_writes = 0;
// The load file's third record is the one that fails: 8 bytes, then a full disk.
constexpr int failing_write = 4;

void send(int signal_number) {
  // A fault signal as `kill` sends it (SI_USER); the others as raise does.
  if (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE || signal_number == SIGILL) {
    ::kill(::getpid(), signal_number);
  } else {
    ::raise(signal_number);
  }
}

void at(Call call) {
  if (++calls_seen[static_cast<int>(call)] != trigger.occurrence || call != trigger.call) return;
  for (const int s : trigger.signals) send(s);
}

ssize_t seam_write(int fd, const void* bytes, size_t size) {
  if (fd == STDERR_FILENO) {
    const ssize_t n = system_calls.write(fd, bytes, size);
    at(Call::report_write);
    return n;
  }
  if (fd != load_fd) return system_calls.write(fd, bytes, size);
  ++load_writes;
  if (load_writes == failing_write - 1) return system_calls.write(fd, bytes, size < 8 ? size : 8);
  if (load_writes == failing_write) {
    at(Call::line_write);
    errno = ENOSPC;
    return -1;
  }
  return system_calls.write(fd, bytes, size);
}
int seam_ftruncate(int fd, off_t length) {
  const int result = system_calls.ftruncate(fd, length);
  if (fd == load_fd && load_writes >= failing_write) at(Call::take_back);
  return result;
}
int seam_sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  // Whoever claims the ending has held the signals first: a claim already
  // made here left a moment in which a signal could end the run unreported.
  if (how == SIG_BLOCK && calls_seen[static_cast<int>(Call::hold)] == 0 && runtime::ending_here()) {
    const char held_late[] = "claimed before the hold\n";
    system_calls.write(STDERR_FILENO, held_late, sizeof held_late - 1);
    ::_exit(96);
  }
  const int result = system_calls.sigprocmask(how, set, old);
  if (how == SIG_BLOCK) at(Call::hold);
  return result;
}
int seam_close(int fd) {
  const int result = system_calls.close(fd);
  if (fd == load_fd) at(Call::close);
  return result;
}

// --- The runs ----------------------------------------------------------------

// How the run ends by itself, when no signal comes.
enum class Ending { severe_report, control_c, normal_end };

Ending ending;

void write_records(int count) {
  for (int i = 0; i < count; ++i) textout::load_file().write_two_value(0.5f, 1425.0f);
}

void routine() {
  textout::load_file().connect();
  load_fd = 3;  // the lowest free descriptor: the load file, opened first
  switch (ending) {
    case Ending::severe_report: write_records(3); break;
    case Ending::control_c:
      write_records(2);
      ::raise(SIGINT);
      break;
    case Ending::normal_end: write_records(2); break;
  }
}

struct Outcome {
  int exit_status = -1;  // -1: ended by `signal`
  int signal = 0;
  std::string err;
  std::string file;
};

Outcome run(Ending how, const Trigger& when) {
  char directory[] = "/tmp/adequacy-ending-XXXXXX";
  EXPECT_NE(::mkdtemp(directory), nullptr);
  const std::string err_path = std::string(directory) + "/stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(directory) != 0) ::_exit(97);
    // The load file takes descriptor 3; standard error goes to a file.
    for (int fd = 3; fd < 64; ++fd) ::close(fd);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(err, STDERR_FILENO);
    ::close(err);
    ending = how;
    trigger = when;
    sys.write = seam_write;
    sys.ftruncate = seam_ftruncate;
    sys.sigprocmask = seam_sigprocmask;
    sys.close = seam_close;
    platform::prepare_process();
    platform::prepare_stack_walk();
    platform::start_console_events(runtime::on_console_event);
    if (platform::run_guarded(routine, runtime::on_processor_exception)) runtime::stop_run();
    ::_exit(98);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome outcome;
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  auto slurp = [](const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    if (fd >= 0) ::close(fd);
    return bytes;
  };
  outcome.err = slurp(err_path);
  outcome.file = slurp(std::string(directory) + "/ZAVPU.TXT");
  ::unlink(err_path.c_str());
  ::unlink((std::string(directory) + "/ZAVPU.TXT").c_str());
  ::rmdir(directory);
  return outcome;
}

// --- What the table says -----------------------------------------------------

// 0.5 in 10 columns with 7 decimals, 1425 in 10 with 3.
const std::string record = " 0.5000000  1425.000\r\n";
const std::string control_c_line = "adequacy: error (200): program aborting due to control-C event\r\r\n";

// How a signal ends the run when it is served: a console event with its
// report line and status, anything else by its own default action.
struct SignalEnding {
  int exit_status;  // -1: ended by the signal
  std::string err;
};
SignalEnding ending_of(int s) {
  const std::string aborting = "adequacy: error (200): program aborting due to ";
  if (s == SIGINT) return {-1, control_c_line};
  if (s == SIGQUIT) return {1, aborting + "control-BREAK event\r\r\n"};
  if (s == SIGHUP) return {2, aborting + "window-CLOSE event\r\r\n"};
  return {-1, ""};
}
const std::string traceback_header = "Image              PC        Routine            Line        Source             \r\n";

// One whole severe (38) report: the system's text, the line, a traceback.
void expect_severe_38(const Outcome& o) {
  EXPECT_EQ(o.exit_status, 38) << "signal " << o.signal;
  const std::string head = "adequacy: No space left on device\r\r\nadequacy: severe (38): error during write, unit 5, file ";
  EXPECT_EQ(o.err.substr(0, head.size()), head) << o.err;
  const std::size_t header = o.err.find(traceback_header);
  EXPECT_NE(header, std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("abnormally"), std::string::npos) << o.err;
  EXPECT_TRUE(o.err.size() >= 2 && o.err.substr(o.err.size() - 2) == "\r\n") << o.err;
}

constexpr int realtime = -1;  // SIGRTMIN + 1, resolved at run time

struct Case {
  const char* name;
  Ending ending;
  Call call;
  int occurrence;
  std::vector<int> signals;
  // Expected: the run's own ending, or the first signal's (a console event
  // or a request to end noted while the line was written).
  bool own_ending;
  std::size_t whole_records;
  std::size_t part = 0;  // bytes of a line that a default action cut short
};

int resolved(int s) { return s == realtime ? SIGRTMIN + 1 : s; }

void expect_outcome(const Case& c, const Outcome& o) {
  EXPECT_EQ(o.file, [&] {
    std::string lines;
    for (std::size_t i = 0; i < c.whole_records; ++i) lines += record;
    return lines + record.substr(0, c.part);
  }()) << "the load file";
  if (!c.own_ending) {
    const int first = resolved(c.signals.front());
    const SignalEnding expected = ending_of(first);
    EXPECT_EQ(o.exit_status, expected.exit_status) << "signal " << o.signal;
    EXPECT_EQ(o.signal, expected.exit_status == -1 ? first : 0);
    EXPECT_EQ(o.err, expected.err);
    return;
  }
  switch (c.ending) {
    case Ending::severe_report: expect_severe_38(o); break;
    case Ending::control_c:
      EXPECT_EQ(o.signal, SIGINT) << "exit status " << o.exit_status;
      EXPECT_EQ(o.err, control_c_line);
      break;
    case Ending::normal_end:
      EXPECT_EQ(o.exit_status, 0) << "signal " << o.signal;
      EXPECT_EQ(o.err, "");
      break;
  }
}

TEST(EndingThroughTheSeam, EverySignalAtEveryCallEndsAsTheContractSays) {
  // Every signal the program handles (the console events, every request to
  // end, the fault signals as another process sends them) and one it does
  // not handle.
  const int kinds[] = {SIGINT,  SIGQUIT,   SIGHUP,  SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                       SIGVTALRM, SIGPROF, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  realtime};
  std::vector<Case> cases;
  for (const int s : kinds) {
    // While the failing line is written (events held, before any claim): a
    // console event or a request to end is noted and served once the line
    // is taken back; a signal the program does not handle keeps its default
    // action, at once, and the line stays as far as it got.
    cases.push_back({"a failed line", Ending::severe_report, Call::line_write, 1, {s}, false, 2, s == realtime ? 8u : 0u});
    cases.push_back({"its take-back", Ending::severe_report, Call::take_back, 1, {s}, false, 2});
    // From the claim's hold on, nothing changes the status or the report.
    cases.push_back({"the severe report's hold", Ending::severe_report, Call::hold, 1, {s}, true, 2});
    cases.push_back({"the severe report's first write", Ending::severe_report, Call::report_write, 1, {s}, true, 2});
    cases.push_back({"the severe report's second write", Ending::severe_report, Call::report_write, 2, {s}, true, 2});
    cases.push_back({"the severe report's close", Ending::severe_report, Call::close, 1, {s}, true, 2});
    cases.push_back({"control-C's hold", Ending::control_c, Call::hold, 1, {s}, true, 2});
    cases.push_back({"control-C's report", Ending::control_c, Call::report_write, 1, {s}, true, 2});
    cases.push_back({"control-C's close", Ending::control_c, Call::close, 1, {s}, true, 2});
    cases.push_back({"the normal end's hold", Ending::normal_end, Call::hold, 1, {s}, true, 2});
    cases.push_back({"the normal end's close", Ending::normal_end, Call::close, 1, {s}, true, 2});
  }
  // Two events while a line is held: the first one ends the run.
  cases.push_back({"control-C, then a request to end", Ending::severe_report, Call::line_write, 1, {SIGINT, SIGTERM},
                   false, 2});
  cases.push_back({"a request to end, then control-C", Ending::severe_report, Call::line_write, 1, {SIGTERM, SIGINT},
                   false, 2});
  for (Case& c : cases) {
    for (int& s : c.signals) s = resolved(s);
    SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(c.signals.front()) +
                 (c.signals.size() > 1 ? " then " + std::to_string(c.signals.back()) : ""));
    expect_outcome(c, run(c.ending, Trigger{c.call, c.occurrence, c.signals}));
  }
}

}  // namespace
}  // namespace adequacy
