// The POSIX backend's outputs, driven through its system-call table: each
// case scripts what the system answers, call by call.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/console_events.h"
#include "platform/posix/output.h"
#include "platform/posix/syscalls.h"
#include "runtime/ending.h"
#include "textout/line_writer.h"
#include "textout/loadfile.h"

namespace adequacy::platform {
namespace {

using posix::sys;

// One answer of write: bytes taken (the first `take` of what is offered,
// really written to the descriptor), or -1 with an errno.
struct Answer {
  int take;
  int error = 0;
};

struct Script {
  std::deque<Answer> writes;
  std::string log;  // "w3 " for a write that took 3, "EINTR ", "poll ", "event ", "truncate "
  int polls = 0;
};
Script* script = nullptr;

ssize_t scripted_write(int fd, const void* bytes, size_t size) {
  if (script->writes.empty()) return posix::system_calls.write(fd, bytes, size);
  const Answer answer = script->writes.front();
  script->writes.pop_front();
  if (answer.take < 0) {
    script->log += std::string(answer.error == EINTR ? "EINTR" : answer.error == EAGAIN ? "EAGAIN" : "error") + " ";
    errno = answer.error;
    return -1;
  }
  const auto n = std::min(static_cast<size_t>(answer.take), size);
  script->log += "w" + std::to_string(n) + " ";
  return posix::system_calls.write(fd, bytes, n);
}
int scripted_poll(pollfd*, nfds_t, int) {
  script->log += "poll ";
  ++script->polls;
  return 1;
}
// The put-back's pwrite is interrupted this many times before it runs.
int pwrite_interruptions = 0;
ssize_t interrupted_pwrite(int fd, const void* bytes, size_t size, off_t offset) {
  if (pwrite_interruptions > 0) {
    --pwrite_interruptions;
    script->log += "EINTR ";
    errno = EINTR;
    return -1;
  }
  return posix::system_calls.pwrite(fd, bytes, size, offset);
}
int counted_ftruncate(int fd, off_t length) {
  script->log += "truncate ";
  return posix::system_calls.ftruncate(fd, length);
}

class ThroughTheSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    script = &current;
    sys.write = scripted_write;
    sys.poll = scripted_poll;
    sys.ftruncate = counted_ftruncate;
    sys.pwrite = interrupted_pwrite;
    char name[] = "/tmp/adequacy-seam-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path = name;
  }
  void TearDown() override {
    sys = posix::system_calls;
    script = nullptr;
    ::unlink(path.c_str());
  }
  std::string contents() const {
    std::string bytes(4096, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
  }
  void write_existing(const std::string& bytes) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  Script current;
  std::string path;
};

// --- A whole line over any sequence of answers ------------------------------

struct WriteCase {
  const char* name;
  std::deque<Answer> answers;
  std::size_t taken;  // of the 22-byte line
  int reason;
  const char* log;
};

TEST_F(ThroughTheSeam, WriteAllCompletesOrFailsAsTheSystemAnswers) {
  const char line[] = "  0.5000000  1425.000\r\n";  // 22 bytes
  const WriteCase cases[] = {
      {"in one write", {{22}}, 22, 0, "w22 "},
      {"short writes", {{5}, {1}, {16}}, 22, 0, "w5 w1 w16 "},
      {"interrupted before any byte", {{-1, EINTR}, {22}}, 22, 0, "EINTR w22 "},
      {"interrupted after some", {{7}, {-1, EINTR}, {15}}, 22, 0, "w7 EINTR w15 "},
      {"a full non-blocking pipe", {{-1, EAGAIN}, {22}}, 22, 0, "EAGAIN poll w22 "},
      {"full again after a part", {{10}, {-1, EAGAIN}, {-1, EAGAIN}, {12}}, 22, 0, "w10 EAGAIN poll EAGAIN poll w12 "},
      {"a full disk at once", {{-1, ENOSPC}}, 0, ENOSPC, "error "},
      {"a full disk after a part", {{9}, {-1, ENOSPC}}, 9, ENOSPC, "w9 error "},
      {"nothing taken and no reason", {{0}}, 0, EIO, "w0 "},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    current = Script{c.answers, ""};
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    const posix::WriteOutcome outcome = posix::write_all(fd, line, 22);
    ::close(fd);
    EXPECT_EQ(outcome.taken, c.taken);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(current.log, c.log);
    EXPECT_EQ(contents(), std::string(line, c.taken));
  }
}

// --- Taking a failed line back: only where the program writes alone --------

TEST_F(ThroughTheSeam, AFailedLineIsTakenBackOnlyOnAFileTheProgramWritesAlone) {
  const std::string before = "an earlier line\n";
  const char line[] = "  0.5000000  1425.000\r\n";
  struct Case {
    const char* name;
    Writers writers;
    int flags;
    std::string after;
    const char* log;
  } cases[] = {
      // The load file: the part line is cut, the file ends where it did.
      {"the program's own file", Writers::program_alone, O_WRONLY, before, "w8 error truncate "},
      // `>>`: never cut; the part stays, as far as it got.
      {"opened for appending", Writers::program_alone, O_WRONLY | O_APPEND, before + std::string(line, 8), "w8 error "},
      // Standard output on `>`: another writer's lines may follow the part.
      {"a shared file", Writers::shared, O_WRONLY, before + std::string(line, 8), "w8 error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_existing(before);
    current = Script{{{8}, {-1, EFBIG}}, ""};
    const int fd = ::open(path.c_str(), c.flags);
    ::lseek(fd, 0, SEEK_END);
    const Status status = write_line(Handle{fd}, line, 22, c.writers);
    ::close(fd);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->native, EFBIG);
    EXPECT_EQ(current.log, c.log);
    EXPECT_EQ(contents(), c.after);
  }
}

TEST_F(ThroughTheSeam, AFailedFirstLinePutsBackWhatItOverwroteOnlyOnAFileTheProgramWritesAlone) {
  const std::string before = "older content of the file, longer than a line\n";
  const char line[] = "  0.5000000  1425.000\r\n";
  struct Case {
    const char* name;
    Writers writers;
    int flags;
    std::string after;
    int interruptions = 0;  // of the put-back, which is then tried again
  } cases[] = {
      {"the program's own file", Writers::program_alone, O_RDWR, before},
      {"its put-back interrupted", Writers::program_alone, O_RDWR, before, 2},
      {"opened for appending", Writers::program_alone, O_RDWR | O_APPEND, before + std::string(line, 8)},
      {"a shared file", Writers::shared, O_RDWR, std::string(line, 8) + before.substr(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_existing(before);
    current = Script{{{8}, {-1, ENOSPC}}, ""};
    pwrite_interruptions = c.interruptions;
    const int fd = ::open(path.c_str(), c.flags);
    const Status status = write_first_line(Handle{fd}, line, 22, c.writers);
    ::close(fd);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(contents(), c.after);
  }
}

// --- Another writer's line during the first line ----------------------------

// Another writer of the same open file (a shell group's `1<>`, `>` or `>>`)
// writes its line at one moment of the report's first line: after the
// line's write, or just before a later call of the first line, once.
enum class Moment { after_write, before_lseek, before_fstat, before_cut };
struct OtherWriter {
  Moment moment;
  int fd = -1;
  bool line_out = false;  // the report's line is written
  bool wrote = false;
  void at(Moment now) {
    if (!line_out || wrote || now != moment) return;
    wrote = true;
    ASSERT_EQ(posix::system_calls.write(fd, "other\n", 6), 6);
  }
};
OtherWriter* other = nullptr;
ssize_t write_then_other(int fd, const void* bytes, size_t size) {
  const ssize_t n = posix::system_calls.write(fd, bytes, size);
  other->line_out = true;
  other->at(Moment::after_write);
  return n;
}
off_t other_then_lseek(int fd, off_t offset, int whence) {
  other->at(Moment::before_lseek);
  return posix::system_calls.lseek(fd, offset, whence);
}
int other_then_fstat(int fd, struct stat* info) {
  other->at(Moment::before_fstat);
  return posix::system_calls.fstat(fd, info);
}
int other_then_cut(int fd, off_t length) {
  other->at(Moment::before_cut);
  return posix::system_calls.ftruncate(fd, length);
}

TEST_F(ThroughTheSeam, AnotherWritersLineIsLostOnlyWhenItSharesThePositionOverOlderBytesBeforeTheCut) {
  // The one case no system call can keep: over an older, longer file opened
  // with `1<>`, a writer sharing the position writes inside the older bytes
  // after the program has read where its line ends and before the cut, so
  // the file has not grown and the cut takes that line. Opened with `>` or
  // `>>`, the other line lies past everything the file held and stays.
  const std::string older = "older content of the file, longer than a line\n";
  const std::string line = " 0.5000000  1425.000\r\n";
  const std::string both = line + "other\n";
  const std::string early = "another writer's line, before the run\n";
  struct Case {
    const char* name;
    int flags;
    Moment moment;
    std::string after;
    bool own_file = false;  // the other writer appends through an open file of its own
    bool before_the_line = false;  // it appends its line before the report's first line
  } cases[] = {
      // Appended past the older bytes before the size is looked at again: the
      // file has grown, so nothing is cut, the other line and the older bytes stay.
      {"1<>, another file appending", O_RDWR, Moment::before_fstat, line + older.substr(line.size()) + "other\n", true},
      {"1<>, after the line's write", O_RDWR, Moment::after_write, both},
      {"1<>, before the line's end is read", O_RDWR, Moment::before_lseek, both},
      {"1<>, after the line's end is read", O_RDWR, Moment::before_fstat, line},
      {"1<>, just before the cut", O_RDWR, Moment::before_cut, line},
      {">, after the line's write", O_WRONLY | O_TRUNC, Moment::after_write, both},
      {">, at any later call", O_WRONLY | O_TRUNC, Moment::before_cut, both},
      {">>, after the line's write", O_WRONLY | O_APPEND, Moment::after_write, older + both},
      {">>, at any later call", O_WRONLY | O_APPEND, Moment::before_cut, older + both},
      // An appender of its own before the report's first line: under `>` the
      // line overwrites what lies under it, as any writer's would, and the
      // rest stays (the shell emptied the file: nothing older is there to
      // cut); under `>>` all of it stays; under `1<>` it is the older content.
      {">, another file appending before the line", O_WRONLY | O_TRUNC, Moment::after_write,
       line + early.substr(line.size()), true, true},
      {">>, another file appending before the line", O_WRONLY | O_APPEND, Moment::after_write, older + early + line,
       true, true},
      {"1<>, another file appending before the line", O_RDWR, Moment::after_write, line, true, true},
      // An appender of its own during the run: its line lies past the file's
      // end. Under `1<>` one that comes between the size's second look and
      // the cut is cut with the older bytes: no system call cuts only if
      // nobody appended.
      {">, another file appending just before the cut", O_WRONLY | O_TRUNC, Moment::before_cut, both, true},
      {">>, another file appending after the line's write", O_WRONLY | O_APPEND, Moment::after_write, older + both,
       true},
      {"1<>, another file appending just before the cut", O_RDWR, Moment::before_cut, line, true},
  };
  sys.write = write_then_other;
  sys.lseek = other_then_lseek;
  sys.fstat = other_then_fstat;
  sys.ftruncate = other_then_cut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_existing(older);
    const int fd = ::open(path.c_str(), c.flags);
    OtherWriter writer{c.moment, c.own_file ? ::open(path.c_str(), O_WRONLY | O_APPEND) : ::dup(fd)};
    if (c.before_the_line) {
      ASSERT_EQ(posix::system_calls.write(writer.fd, early.data(), early.size()), static_cast<ssize_t>(early.size()));
      writer.wrote = true;
    }
    other = &writer;
    EXPECT_FALSE(write_first_line(Handle{fd}, line.data(), line.size(), Writers::shared).has_value());
    // A moment that never comes (no cut is made): the other line comes after.
    writer.line_out = true;
    writer.moment = Moment::after_write;
    writer.at(Moment::after_write);
    ::close(writer.fd);
    ::close(fd);
    other = nullptr;
    EXPECT_EQ(contents(), c.after);
  }
}

// An event that comes while the report's first line is written is served
// after the line and its cut, never between them.
void record_event(ConsoleEvent);
bool raise_in_write = false;
ssize_t write_then_raise(int fd, const void* bytes, size_t size) {
  const ssize_t n = scripted_write(fd, bytes, size);
  if (raise_in_write) raise_in_write = false, ::raise(SIGINT);
  return n;
}

TEST_F(ThroughTheSeam, AnEventDuringTheFirstLineIsServedAfterItsCut) {
  start_console_events(record_event);
  sys.write = write_then_raise;
  write_existing("older content of the file, longer than a line\n");
  const int fd = ::open(path.c_str(), O_RDWR);
  textout::LineWriter writer;
  writer.open(Handle{fd}, true, Writers::program_alone);
  raise_in_write = true;
  EXPECT_TRUE(writer.write(" 0.5000000  1425.000\r\n", 22));
  ::close(fd);
  std::signal(SIGINT, SIG_DFL);
  EXPECT_EQ(current.log, "truncate event ");
}

// --- Every other call of a line failing --------------------------------------

// The n-th call (from 1) of one kind fails with `error`; 0: none fails.
struct CallFailure {
  enum Kind { none, fstat, lseek, pwrite, ftruncate, poll } kind = none;
  int occurrence = 0;
  int error = 0;
};
CallFailure call_failure;
int calls_made[6];
bool fails_now(CallFailure::Kind kind) {
  if (++calls_made[kind] != call_failure.occurrence || call_failure.kind != kind) return false;
  errno = call_failure.error;
  return true;
}
int failing_fstat(int fd, struct stat* info) { return fails_now(CallFailure::fstat) ? -1 : posix::system_calls.fstat(fd, info); }
off_t failing_lseek(int fd, off_t offset, int whence) {
  return fails_now(CallFailure::lseek) ? -1 : posix::system_calls.lseek(fd, offset, whence);
}
ssize_t failing_pwrite(int fd, const void* bytes, size_t size, off_t offset) {
  return fails_now(CallFailure::pwrite) ? -1 : posix::system_calls.pwrite(fd, bytes, size, offset);
}
int failing_ftruncate(int fd, off_t length) {
  return fails_now(CallFailure::ftruncate) ? -1 : posix::system_calls.ftruncate(fd, length);
}
int failing_poll(pollfd* fds, nfds_t count, int timeout) {
  return fails_now(CallFailure::poll) ? -1 : posix::system_calls.poll(fds, count, timeout);
}

TEST_F(ThroughTheSeam, EveryFailingCallOfALineEndsInTheLinesFailureOrItsOwn) {
  // The load file: a first line over older, longer content, or a later line
  // at its end. When a call around the write fails, the line is reported
  // failed (with the write's reason, or the call's own when the line could
  // not be completed without it), and what the file keeps is as stated.
  const std::string older = "older content of the file, longer than a line\n";
  const std::string line = " 0.5000000  1425.000\r\n";  // 22 bytes
  using K = CallFailure::Kind;
  struct Case {
    const char* name;
    bool first_line;
    CallFailure failure;
    std::deque<Answer> writes;  // empty: the line goes out whole
    int reason;                 // errno of the failure; 0: none
    std::string after;
  } cases[] = {
      // First line: nothing can be told of the file, or of where the line
      // begins, so nothing is written.
      {"first line: its kind cannot be told", true, {K::fstat, 1, EIO}, {}, EIO, older},
      {"first line: where it begins cannot be told", true, {K::lseek, 1, EIO}, {}, EIO, older},
      // Written, but where it ends, the size's second look or the cut after
      // it fails: reported, and the bytes it overwrote are put back.
      {"first line: where it ends cannot be told", true, {K::lseek, 2, EIO}, {}, EIO, older},
      {"first line: the size cannot be told again", true, {K::fstat, 2, EIO}, {}, EIO, older},
      {"first line: its cut fails", true, {K::ftruncate, 1, EIO}, {}, EIO, older},
      // First line fails part way: the put-back fails, so the part stays
      // over the older bytes; the line's own reason is reported.
      {"first line: its put-back fails", true, {K::pwrite, 1, EIO}, {{8}, {-1, ENOSPC}}, ENOSPC,
       line.substr(0, 8) + older.substr(8)},
      // A later line fails part way: its take-back cannot find or cut it,
      // so the part stays; the line's own reason is reported.
      {"later line: where it ended cannot be told", false, {K::lseek, 1, EIO}, {{8}, {-1, ENOSPC}}, ENOSPC,
       older + line.substr(0, 8)},
      {"later line: its take-back's cut fails", false, {K::ftruncate, 1, EIO}, {{8}, {-1, ENOSPC}}, ENOSPC,
       older + line.substr(0, 8)},
      // A full non-blocking descriptor whose wait for room fails itself.
      {"the wait for room fails", false, {K::poll, 1, ENOMEM}, {{-1, EAGAIN}}, ENOMEM, older},
  };
  sys.fstat = failing_fstat;
  sys.lseek = failing_lseek;
  sys.pwrite = failing_pwrite;
  sys.ftruncate = failing_ftruncate;
  sys.poll = failing_poll;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_existing(older);
    current = Script{c.writes, ""};
    call_failure = c.failure;
    std::fill(std::begin(calls_made), std::end(calls_made), 0);
    const int fd = ::open(path.c_str(), O_RDWR);
    // A later line starts at the file's end (one lseek of the test's own).
    if (!c.first_line) ::lseek(fd, 0, SEEK_END);
    const Status status = c.first_line ? write_first_line(Handle{fd}, line.data(), 22, Writers::program_alone)
                                       : write_line(Handle{fd}, line.data(), 22, Writers::program_alone);
    ::close(fd);
    if (c.reason == 0) {
      EXPECT_FALSE(status.has_value());
    } else {
      ASSERT_TRUE(status.has_value());
      EXPECT_EQ(status->native, c.reason);
    }
    EXPECT_EQ(contents(), c.after);
  }
  call_failure = {};
}

// --- Who sent a fault signal ------------------------------------------------

TEST(FaultSignalOrigin, EveryCodeAProcessCanSendIsARequestNeverAFault) {
  const struct {
    const char* name;
    int code;
    bool sent;
  } cases[] = {
      {"SI_USER (kill)", SI_USER, true},       {"SI_QUEUE", SI_QUEUE, true},   {"SI_TIMER", SI_TIMER, true},
      {"SI_MESGQ", SI_MESGQ, true},            {"SI_ASYNCIO", SI_ASYNCIO, true}, {"SI_SIGIO", SI_SIGIO, true},
      {"SI_TKILL", SI_TKILL, true},            {"any other negative code", -60, true},
      {"SI_KERNEL", SI_KERNEL, false},         {"SEGV_MAPERR", SEGV_MAPERR, false},
      {"FPE_FLTUND", FPE_FLTUND, false},       {"BUS_ADRALN", BUS_ADRALN, false},
  };
  for (const auto& c : cases) EXPECT_EQ(posix::sent_by_a_process(c.code), c.sent) << c.name;
}

// --- An event that interrupts a waiting write -------------------------------

void record_event(ConsoleEvent) { script->log += "event "; }

TEST_F(ThroughTheSeam, AHeldEventIsServedInAWriteOnlyWhileNothingOfTheLineIsOut) {
  start_console_events(record_event);
  const char line[] = "  0.5000000  1425.000\r\n";
  struct Case {
    const char* name;
    std::deque<Answer> answers;
    const char* log;
  } cases[] = {
      // The write waited for a reader with nothing out: the event need not wait.
      {"interrupted before any byte", {{-1, EINTR}, {22}}, "EINTR event w22 released "},
      // Part of the line is out: the line is completed, the event served after.
      {"interrupted after a part", {{7}, {-1, EINTR}, {15}}, "w7 EINTR w15 released event "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current = Script{c.answers, ""};
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    hold_console_events();
    ::raise(SIGINT);  // noted while held
    posix::write_all(fd, line, 22);
    current.log += "released ";
    release_console_events();
    ::close(fd);
    EXPECT_EQ(current.log, c.log);
  }
  std::signal(SIGINT, SIG_DFL);
}

// --- What a handler leaves of errno -----------------------------------------

// Every system call of the seam fails, and so does the event's own
// serving, so a handler that made one, or served the event, would leave
// errno changed.
ssize_t failing_write(int, const void*, size_t) { errno = EIO; return -1; }
int failing_sigprocmask(int, const sigset_t*, sigset_t*) { errno = EIO; return -1; }
void event_that_fails_a_call(ConsoleEvent) { errno = EIO; }
int errno_at_report = 0;
void report_that_records_errno(ProcessorExceptionKind) { errno_at_report = errno; }

// In a child, which keeps the handlers installed: each path a handler takes
// with errno set before the signal, the paths whose errno changed as a mask.
void errno_kept_on_every_path() {
  int changed = 0;
  sys.write = failing_write;
  sys.sigprocmask = failing_sigprocmask;
  start_console_events(event_that_fails_a_call);
  errno = 1234;
  ::raise(SIGINT);  // noted, and the handler returns
  if (errno != 1234) changed |= 1;
  errno = 1234;
  ::raise(SIGTERM);  // one is noted already: this one is not
  if (errno != 1234) changed |= 2;
  release_console_events();  // the safe point serves the first, which fails a call
  static int result;
  result = changed;
  run_guarded(
      [] {
        hold_console_events();
        errno = 1234;
        ::kill(::getpid(), SIGSEGV);  // a fault another process sends: a request to end, noted
        if (errno != 1234) result |= 4;
        errno = 4321;
        __builtin_trap();  // a fault of the program's own: the report starts with its errno
      },
      report_that_records_errno);
  if (errno_at_report != 4321) result |= 8;
  ::_exit(result);
}

TEST(Handlers, LeaveErrnoAsTheyFoundItOnEveryPath) {
  const pid_t pid = ::fork();
  if (pid == 0) errno_kept_on_every_path();
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  // 1: a noted signal, 2: a second one, 4: a request to end through the
  // fault handler, 8: the fault report's start.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- Events that cannot be set up ---------------------------------------------

// SIGTERM's query (1) or its install (2) fails; every other call goes through.
int failing_sigaction_step = 0;
int sigterm_calls = 0;
int sigaction_failing_for_sigterm(int s, const struct sigaction* action, struct sigaction* old) {
  if (s == SIGTERM && ++sigterm_calls == failing_sigaction_step) {
    errno = EINVAL;
    return -1;
  }
  return posix::system_calls.sigaction(s, action, old);
}

void default_actions_for_events() {
  for (const int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF}) {
    std::signal(s, SIG_DFL);
  }
}

TEST(EventSetUp, ASignalWhoseHandlingCannotBeSetUpKeepsItsDefaultAction) {
  for (const int step : {1, 2}) {
    SCOPED_TRACE(step == 1 ? "the query fails" : "the install fails");
    default_actions_for_events();
    failing_sigaction_step = step;
    sigterm_calls = 0;
    sys.sigaction = sigaction_failing_for_sigterm;
    start_console_events(record_event);
    sys = posix::system_calls;
    struct sigaction term {}, interrupt {};
    ::sigaction(SIGTERM, nullptr, &term);
    ::sigaction(SIGINT, nullptr, &interrupt);
    EXPECT_EQ(term.sa_handler, SIG_DFL);
    EXPECT_NE(interrupt.sa_handler, SIG_DFL);
  }
  default_actions_for_events();
}

// --- A close that fails at the end ------------------------------------------

int failing_close(int fd) {
  posix::system_calls.close(fd);
  errno = EIO;
  return -1;
}
// Linux closes the descriptor all the same when close is interrupted.
int interrupted_close(int fd) {
  posix::system_calls.close(fd);
  errno = EINTR;
  return -1;
}

// Every write but the reports' finds the disk full.
ssize_t load_file_full(int fd, const void* bytes, size_t size) {
  if (fd == STDERR_FILENO) return posix::system_calls.write(fd, bytes, size);
  errno = ENOSPC;
  return -1;
}

// The load file's close fails at the end of a run, in a console event's
// ending and after a severe report: its report names its unit and full path.
using CloseFailureDeathTest = ThroughTheSeam;

TEST_F(CloseFailureDeathTest, IsSevere28AtANormalEndInAConsoleEventsEndingAndAfterASevereReport) {
  char folder[] = "/tmp/adequacy-close-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string close_error = std::string("adequacy: severe \\(28\\): CLOSE error, unit 5, file ") + folder +
                                  "/ZAVPU.TXT";
  const auto connect_in_folder = [&folder] {
    if (::chdir(folder) != 0) ::_exit(99);
    textout::load_file().connect();
  };
  const auto ends_with_28 = ::testing::ExitedWithCode(28);
  EXPECT_EXIT(
      {
        connect_in_folder();
        sys.close = failing_close;
        runtime::stop_run();
      },
      ends_with_28, close_error);
  EXPECT_EXIT(
      {
        connect_in_folder();
        sys.close = failing_close;
        runtime::on_console_event(ConsoleEvent::control_c);
      },
      ends_with_28, std::string("program aborting due to control-C event\r\r\n") + close_error);
  // A failed write's severe report runs the exit sequence too: its close
  // fails, which is reported after it, and the run ends with 28.
  EXPECT_EXIT(
      {
        connect_in_folder();
        sys.write = load_file_full;
        sys.close = failing_close;
        textout::load_file().write_two_value(0.5f, 1425.0f);
      },
      ends_with_28, std::string("severe \\(38\\): error during write, unit 5, file ") + folder + ".*" + close_error);
  // An interrupted close is no failure: the run ends as it would have.
  EXPECT_EXIT(
      {
        connect_in_folder();
        sys.close = interrupted_close;
        runtime::stop_run();
      },
      ::testing::ExitedWithCode(0), "^$");
  ::unlink((std::string(folder) + "/ZAVPU.TXT").c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace adequacy::platform
