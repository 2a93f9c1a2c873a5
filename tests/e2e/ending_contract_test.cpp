// The run's ending as the outside world tests it: a slow reader of standard
// error while more signals come, senders with every code a process may use,
// a second writer on an appended log, non-blocking pipes that are full for
// a moment, and names a terminal would take for controls.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "../support/locales.h"
#include "../support/waits.h"
#include "report.h"
#include "run_directory.h"

namespace adequacy::testing {
namespace {

using namespace std::chrono_literals;

class Streams : public InRunDirectory {};

const std::string control_c_line = "adequacy: error (200): program aborting due to control-C event\r\r\n";

// --- A later signal never overrides a claimed ending -------------------------

struct LaterSignal {
  const char* name;
  const char* alteration;   // nullptr: the program itself
  bool load_file_full;      // ZAVPU.TXT a link to /dev/full: severe (38) at the first record
  bool control_c_first;     // the ending is claimed by control-C
  int second_signal;
  int second_code;          // 0: kill; otherwise sent with this si_code
  int exit_status;          // -1: ended by SIGINT
  const char* report;       // what standard error holds
};
void PrintTo(const LaterSignal& value, std::ostream* out) { *out << value.name; }

class ClaimedEnding : public InRunDirectory, public ::testing::WithParamInterface<LaterSignal> {};

TEST_P(ClaimedEnding, KeepsItsReportAndStatus) {
  const LaterSignal& c = GetParam();
  if (c.load_file_full) {
    ASSERT_EQ(::symlink("/dev/full", path().c_str()), 0);
  }
  ChildOptions o = options();
  if (c.alteration != nullptr) o.argv = {altered_program, c.alteration};
  // Standard error's reader is slow: the first report waits while the
  // second signal comes.
  o.stall_error = true;
  o.while_stalled = [&](int pid) {
    if (c.control_c_first) {
      wait_for_bytes(pid, path());
      ::kill(pid, SIGINT);
    }
    // The first report waits on the stalled pipe: the ending is claimed.
    ASSERT_TRUE(wait_until_blocked_in_a_pipe(pid)) << "ended before its report waited";
    if (c.second_code == 0) {
      ::kill(pid, c.second_signal);
    } else {
      ASSERT_TRUE(queue_signal(pid, c.second_signal, c.second_code));
    }
    wait_until_taken(pid, c.second_signal);
  };
  const ChildResult result = run_child(o);

  if (c.exit_status < 0) {
    EXPECT_EQ(result.signal, SIGINT);
  } else {
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, c.exit_status);
  }
  EXPECT_EQ(result.err.substr(0, std::string(c.report).size()), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Ending, ClaimedEnding,
    ::testing::Values(
        LaterSignal{"control_c_then_sigterm", nullptr, false, true, SIGTERM, 0, -1, control_c_line.c_str()},
        LaterSignal{"control_c_then_kill_segv", nullptr, false, true, SIGSEGV, 0, -1, control_c_line.c_str()},
        LaterSignal{"control_c_then_queued_bus", nullptr, false, true, SIGBUS, SI_TIMER, -1, control_c_line.c_str()},
        LaterSignal{"control_c_then_control_break", nullptr, false, true, SIGQUIT, 0, -1, control_c_line.c_str()},
        // Signals the program never handles, whose default action ends it.
        LaterSignal{"control_c_then_realtime", nullptr, false, true, SIGRTMIN + 1, 0, -1, control_c_line.c_str()},
        LaterSignal{"control_c_then_cpu_limit", nullptr, false, true, SIGXCPU, 0, -1, control_c_line.c_str()},
        LaterSignal{"severe_write_then_realtime", nullptr, true, false, SIGRTMAX, 0, 38,
                    "adequacy: No space left on device\r\r\nadequacy: severe (38): error during write, unit 5, file "},
        LaterSignal{"severe_write_then_sigio", nullptr, true, false, SIGIO, 0, 38,
                    "adequacy: No space left on device\r\r\nadequacy: severe (38): error during write, unit 5, file "},
        LaterSignal{"severe_write_then_sigterm", nullptr, true, false, SIGTERM, 0, 38,
                    "adequacy: No space left on device\r\r\nadequacy: severe (38): error during write, unit 5, file "},
        LaterSignal{"severe_write_then_control_c", nullptr, true, false, SIGINT, 0, 38,
                    "adequacy: No space left on device\r\r\nadequacy: severe (38): error during write, unit 5, file "},
        LaterSignal{"underflow_trap_then_sigterm", "underflow", false, false, SIGTERM, 0, 74,
                    "adequacy: error (74): floating underflow\r\r\n"}),
    [](const ::testing::TestParamInfo<LaterSignal>& p) { return std::string(p.param.name); });

// --- An event while a line waits on a pipe nobody reads ----------------------

TEST_F(Streams, AControlCWhileTheFirstLineWaitsOnAStalledPipeIsServedAtOnce) {
  // Nothing of the line is out, and the reader may never come: the event
  // ends the run there, without the line.
  ChildOptions o = options();
  o.stall_output = true;
  o.while_stalled = [](int pid) {
    ASSERT_TRUE(wait_until_blocked_in_a_pipe(pid));
    ::kill(pid, SIGINT);
    // Nothing is read until the run has ended: it must end without the line.
    wait_until_ended(pid);
  };
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.signal, SIGINT) << "exit status " << result.exit_status;
  EXPECT_EQ(result.err, control_c_line);
  EXPECT_EQ(result.out, "");
}

// --- Fault signals another process sent, with any code ------------------------

struct SentFault {
  const char* name;
  int signal;
  int code;
};
void PrintTo(const SentFault& value, std::ostream* out) { *out << value.name; }

class QueuedFaultSignal : public InRunDirectory, public ::testing::WithParamInterface<SentFault> {};

TEST_P(QueuedFaultSignal, IsARequestToEndNeverAFault) {
  ASSERT_EQ(complete_load_file().size(), load_file_size);
  ChildOptions o = options();
  o.marker = notice_and_rates;
  o.at_marker = [&](int pid) {
    wait_for_bytes(pid, path());
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(queue_signal(pid, GetParam().signal, GetParam().code));
  };
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(ends_on_a_whole_line(read_file(path())));
}

INSTANTIATE_TEST_SUITE_P(Senders, QueuedFaultSignal,
                         ::testing::Values(SentFault{"segv_queue", SIGSEGV, SI_QUEUE},
                                           SentFault{"segv_timer", SIGSEGV, SI_TIMER},
                                           SentFault{"segv_mesgq", SIGSEGV, SI_MESGQ},
                                           SentFault{"bus_asyncio", SIGBUS, SI_ASYNCIO},
                                           SentFault{"fpe_sigio", SIGFPE, SI_SIGIO},
                                           SentFault{"ill_any_negative", SIGILL, -60}),
                         [](const ::testing::TestParamInfo<SentFault>& p) { return std::string(p.param.name); });

// --- A log that another process writes to, under a size limit ----------------

TEST_F(Streams, ASharedLogIsNeverCutUnderAnotherWriter) {
  // Every run's first line fails part way (the file-size limit) while the
  // other writer appends the moment the log grows: its line must stay,
  // whether standard output appends (`>>`) or writes where it stands (`>`,
  // as `make -j > log` or a service's log file share it).
  struct Case {
    const char* name;
    const char* redirection;
    std::string before;  // the log before the run, after the shell's own truncation
  } cases[] = {{"appended", ">>", std::string(100, '-')}, {"written where it stands", ">", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = directory + "/log";
    constexpr int runs = 20;
    int writer_lines = 0;
    for (int run = 0; run < runs; ++run) {
      write_file(log, c.before);
      std::atomic<bool> done{false};
      bool wrote = false;
      std::thread writer([&] {
        // One last look after the run has ended: its growth is never missed.
        for (bool last = false; !last;) {
          last = done;
          struct stat info {};
          if (::stat(log.c_str(), &info) == 0 && info.st_size > static_cast<off_t>(c.before.size())) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
            wrote = fd >= 0 && ::write(fd, "writer\n", 7) == 7;
            if (fd >= 0) ::close(fd);
            return;
          }
        }
      });
      ChildOptions o = options();
      o.argv = {"/bin/sh", "-c", std::string("exec \"$0\" ") + c.redirection + " log", program};
      o.file_size_limit = static_cast<long>(c.before.size()) + 10;
      const ChildResult result = run_child(o);
      done = true;
      writer.join();
      EXPECT_EQ(result.exit_status, 38) << result.err;
      const std::string after = read_file(log);
      EXPECT_EQ(after.substr(0, c.before.size() + 10), c.before + notice_and_rates.substr(0, 10)) << "run " << run;
      EXPECT_EQ(after.find('\0'), std::string::npos) << "run " << run;
      if (wrote) {
        ++writer_lines;
        EXPECT_NE(after.find("writer\n"), std::string::npos) << "run " << run << ": the other writer's line is lost";
      }
    }
    EXPECT_GT(writer_lines, 0);
  }
}

// --- Non-blocking pipes that are full for a moment ----------------------------

TEST_F(Streams, AFullNonBlockingStandardOutputIsWaitedOn) {
  ChildOptions o = options();
  o.stall_output = true;
  o.nonblocking_pipes = true;
  o.while_stalled = [](int pid) { wait_until_sleeping(pid); };
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, complete_report);
}

TEST_F(Streams, AFullNonBlockingStandardErrorStillTakesTheWholeReport) {
  ASSERT_EQ(::symlink("/dev/full", path().c_str()), 0);
  ChildOptions o = options();
  o.stall_error = true;
  o.nonblocking_pipes = true;
  o.while_stalled = [](int pid) { wait_until_sleeping(pid); };
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 38);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 3u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: No space left on device\r\r");
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit 5, file " + path() + "\r\r");
  EXPECT_EQ(lines[2], traceback_header);
}

// --- Names a terminal would take for controls -------------------------------

struct Locale {
  const char* name;
  const char* setting;
  const char* shown;  // the directory's name as the report shows it
  bool made_here = false;  // one of eight_bit_locales()
};
void PrintTo(const Locale& value, std::ostream* out) { *out << value.name; }

class ControlsInAName : public InRunDirectory, public ::testing::WithParamInterface<Locale> {};

TEST_P(ControlsInAName, AreEscapedAsTheLocaleNeeds) {
  // "a", U+009D (C2 9D, an 8-bit terminal's OSC) "b", a raw 9D byte, "c".
  const std::string name = "a\xC2\x9D" "b\x9D" "c";
  const std::string sub = directory + "/" + name;
  ASSERT_EQ(::mkdir(sub.c_str(), 0777), 0);
  ASSERT_EQ(::symlink("/dev/full", (sub + "/ZAVPU.TXT").c_str()), 0);
  ChildOptions o = options();
  o.directory = sub;
  if (GetParam().made_here && eight_bit_locales().empty()) GTEST_SKIP() << "localedef could not make the locale";
  o.argv = {"/usr/bin/env", "LOCPATH=" + eight_bit_locales(), std::string("LC_ALL=") + GetParam().setting, program};
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 38);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit 5, file " + directory + "/" +
                          GetParam().shown + "/ZAVPU.TXT\r\r");
}

INSTANTIATE_TEST_SUITE_P(Locales, ControlsInAName,
                         ::testing::Values(
                             // Both forms are controls or invalid: escaped.
                             Locale{"utf8", "C.UTF-8", "a\\302\\235b\\235c"},
                             // Byte by byte, as ls -b: no byte above 0x7F is printable.
                             Locale{"c", "C", "a\\302\\235b\\235c"},
                             // C2 is a letter in Latin-1, 9D a C1 control.
                             Locale{"latin1", "en_US.ISO-8859-1", "a\xC2\\235b\\235c", true},
                             // KOI8-R has printable characters in every byte.
                             Locale{"koi8r", "ru_RU.KOI8-R", "a\xC2\x9D" "b\x9D" "c", true}),
                         [](const ::testing::TestParamInfo<Locale>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace adequacy::testing
