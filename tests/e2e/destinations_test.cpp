// Wherever a Unix user sends the load file or the report: a device, a FIFO
// with a reader, the program's own standard output through /dev/stdout, a log
// opened for appending on a full disk or written by another process at the
// same time, a terminal in a session without one, a directory whose ancestors the user
// cannot search. Every record arrives, or, where a line fails, what the
// destination held before stays byte for byte.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "report.h"
#include "run_directory.h"
#include "../support/waits.h"

namespace adequacy::testing {
namespace {

class Destination : public InRunDirectory {
 protected:
  void SetUp() override {
    ASSERT_EQ(complete_load_file().size(), load_file_size);
    InRunDirectory::SetUp();
  }
};

// --- Devices, FIFOs and pipes -------------------------------------------------

enum class LoadFileIs { link_to };
struct DeviceCase {
  const char* name;
  LoadFileIs load_file;
  const char* target;        // for link_to
  bool records_on_standard_output;
  StandardOutput output = StandardOutput::pipe;  // a terminal is the session's /dev/tty
};
void PrintTo(const DeviceCase& value, std::ostream* out) { *out << value.name; }

class LoadFileDevice : public Destination, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(LoadFileDevice, TakesEveryRecordAndTheRunCompletes) {
  const DeviceCase& c = GetParam();
  ASSERT_EQ(::symlink(c.target, path().c_str()), 0);
  ChildOptions o = options();
  o.output = c.output;
  o.controlling_terminal = c.output == StandardOutput::terminal;
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  if (c.records_on_standard_output) {
    // The notice and the rates come before the first record.
    EXPECT_TRUE(result.out == notice_and_rates + complete_load_file() + complete_report.substr(notice_and_rates.size()))
        << result.out.size() << " bytes on standard output";
  } else {
    EXPECT_EQ(result.out, complete_report);
  }
  // Still the user's link, to the same device.
  char target[256] = {};
  ASSERT_GT(::readlink(path().c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LoadFileDevice,
    ::testing::Values(DeviceCase{"dev_null", LoadFileIs::link_to, "/dev/null", false},
                      DeviceCase{"dev_zero", LoadFileIs::link_to, "/dev/zero", false},
                      DeviceCase{"dev_stdout_on_a_pipe", LoadFileIs::link_to, "/dev/stdout", true},
                      DeviceCase{"dev_tty", LoadFileIs::link_to, "/dev/tty", true, StandardOutput::terminal}),
    [](const ::testing::TestParamInfo<DeviceCase>& param_info) { return std::string(param_info.param.name); });

// A FIFO as the load file waits for its reader, as `cat > fifo` does,
// whichever comes first; with none, the events and requests to end still end
// the wait as they end any run.
enum class FifoReader { before_the_run, a_second_later, none };
struct FifoCase {
  const char* name;
  FifoReader reader;
  int signal = 0;           // sent while a run without a reader waits
  int exit_status = 0;      // -1: ended by `signal` itself
  const char* report = "";  // standard error
};
void PrintTo(const FifoCase& value, std::ostream* out) { *out << value.name; }

class LoadFileFifo : public Destination, public ::testing::WithParamInterface<FifoCase> {};

// Everything a reader of `fd` gets until the last writer goes.
std::string read_to_end(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

TEST_P(LoadFileFifo, WaitsForItsReader) {
  const FifoCase& c = GetParam();
  ASSERT_EQ(::mkfifo(path().c_str(), 0666), 0);
  // The reader reads once the first writer has written, until the last
  // writer goes; it gives up when the run is over without writing.
  std::string received;
  std::atomic<bool> run_over{false};
  auto open_reader = [&] {
    const int fd = ::open(path().c_str(), O_RDONLY | O_NONBLOCK);
    ::fcntl(fd, F_SETFL, 0);
    return fd;
  };
  auto read_from = [&](int fd) {
    pollfd ready{fd, POLLIN, 0};
    while (!run_over && ::poll(&ready, 1, 100) == 0) {
    }
    if (ready.revents != 0) received = read_to_end(fd);
    ::close(fd);
  };
  std::thread reader;
  if (c.reader == FifoReader::before_the_run) {
    const int fd = open_reader();
    ASSERT_GE(fd, 0);
    reader = std::thread(read_from, fd);
  } else if (c.reader == FifoReader::a_second_later) {
    reader = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      read_from(open_reader());
    });
  }
  ChildOptions o = options();
  if (c.signal != 0) {
    // Nothing is printed before the load file is open: the run waits in the
    // open, where the signal finds it.
    o.while_stalled = [&](int pid) {
      wait_until_sleeping(pid);
      ::kill(pid, c.signal);
    };
  }
  const ChildResult result = run_child(o);
  run_over = true;
  if (reader.joinable()) reader.join();

  if (c.reader != FifoReader::none) {
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, complete_report);
    EXPECT_TRUE(received == complete_load_file()) << received.size() << " bytes through the FIFO";
    return;
  }
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, c.report);
  if (c.exit_status == -1) {
    EXPECT_EQ(result.signal, c.signal) << "exit status " << result.exit_status;
  } else {
    EXPECT_EQ(result.exit_status, c.exit_status) << "signal " << result.signal;
  }
  struct stat info {};
  ASSERT_EQ(::lstat(path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Fifos, LoadFileFifo,
    ::testing::Values(
        FifoCase{"reader_before_the_run", FifoReader::before_the_run},
        FifoCase{"reader_a_second_later", FifoReader::a_second_later},
        FifoCase{"no_reader_control_c", FifoReader::none, SIGINT, -1,
                 "adequacy: error (200): program aborting due to control-C event\r\r\n"},
        FifoCase{"no_reader_window_closed", FifoReader::none, SIGHUP, 2,
                 "adequacy: error (200): program aborting due to window-CLOSE event\r\r\n"},
        FifoCase{"no_reader_terminated", FifoReader::none, SIGTERM, -1}),
    [](const ::testing::TestParamInfo<FifoCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(Destination, AFifoWhoseReaderLeavesEndsTheRunWithAFailedWrite) {
  // `head -c 100000 ZAVPU.TXT`: the reader takes part of the records and
  // goes. The program, never its own reader, fails its next write; it does
  // not wait for good on a full pipe (the watchdog kills a run that does).
  ASSERT_EQ(::mkfifo(path().c_str(), 0666), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(path().c_str(), O_RDONLY);
    char buffer[4096];
    while (fd >= 0 && received.size() < 100000) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) ::close(fd);
  });
  ChildOptions o = options();
  o.argv = {"/usr/bin/timeout", "-s", "KILL", "60", program};
  const ChildResult result = run_child(o);
  reader.join();

  EXPECT_EQ(result.exit_status, 38) << "signal " << result.signal;
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: Broken pipe\r\r");
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit 5, file " + path() + "\r\r");
  EXPECT_EQ(received.substr(0, 100000), complete_load_file().substr(0, 100000));
}

TEST_F(Destination, TwoRunsMayWriteToTheSameDeviceAtOnce) {
  // Two users' runs in two directories, each ZAVPU.TXT a link to /dev/null:
  // a device is nobody's file, and neither run refuses the other.
  const std::string other = make_temp_directory();
  ASSERT_EQ(::symlink("/dev/null", path().c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (other + "/ZAVPU.TXT").c_str()), 0);
  for (int attempt = 0; attempt < 5; ++attempt) {
    ChildOptions first = options();
    ChildOptions second = options();
    second.directory = other;
    ChildResult first_result;
    ChildResult second_result;
    std::thread running([&] { first_result = run_child(first); });
    second_result = run_child(second);
    running.join();
    EXPECT_EQ(first_result.exit_status, 0) << first_result.err;
    EXPECT_EQ(second_result.exit_status, 0) << second_result.err;
    EXPECT_EQ(second_result.out, complete_report);
  }
  remove_tree(other);
}

TEST_F(Destination, ReportToADeviceOpenedForReadingAndWriting) {
  // "1<>/dev/null": nothing to cut after the first line, and no failure.
  ChildOptions o = options();
  o.output = StandardOutput::file;
  o.output_file = "/dev/null";
  o.output_read_write = true;
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(read_file(path()) == complete_load_file());
}

// --- Appending on a full disk -------------------------------------------------

TEST_F(Destination, AppendedReportOnAFullDiskIsNeverCut) {
  const std::string why = private_mounts_unavailable();
  if (!why.empty()) GTEST_SKIP() << "a small file system needs a mount namespace of its own: " << why;
  // "adequacy >> log" where the log's file system has room for a part of the
  // first line only: a tmpfs of one page, 4070 bytes used, in a mount
  // namespace of its own. The 37-byte notice crosses into a page that cannot
  // be had. Another writer may append at any moment, so a log is never cut:
  // the part of the line that went out stays after the log's own lines.
  std::string log(4070, 'L');
  for (std::size_t i = 79; i < log.size(); i += 80) log[i] = '\n';
  write_file(directory + "/log.before", log);
  ::mkdir((directory + "/small").c_str(), 0777);
  ChildOptions o = options();
  o.argv = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
            "mount -t tmpfs -o size=4096 none small || exit 99\n"
            "cp log.before small/log\n"
            "\"$0\" >> small/log\n"
            "status=$?\n"
            "cp small/log log.after\n"
            "exit $status",
            program};
  const ChildResult result = run_child(o);

  ASSERT_NE(result.exit_status, 99) << result.err;
  EXPECT_EQ(result.exit_status, 38);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: No space left on device\r\r");
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit -1, file CONOUT$\r\r");
  const std::string after = read_file(directory + "/log.after");
  ASSERT_GT(after.size(), log.size());
  EXPECT_TRUE(after.compare(0, log.size(), log) == 0) << "the log's own lines were changed";
  const std::string part = after.substr(log.size());
  EXPECT_LT(part.size(), notice_and_rates.find('\n') + 1);
  EXPECT_EQ(part, notice_and_rates.substr(0, part.size()));
}

// --- A log that others append to -----------------------------------------------

// The lines of `log` that one writer wrote, "w" and a number: each must be
// there, in order, and whole.
void expect_every_writer_line(const std::string& log, long written) {
  long next = 0;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] != 'w') continue;
    ASSERT_EQ(line, "w" + std::to_string(next)) << "the writer's line " << next << " is lost or cut";
    ++next;
  }
  EXPECT_EQ(next, written);
}

TEST_F(Destination, AppendingNeverTakesAnotherWritersLines) {
  // "adequacy >> log" again and again while another process appends to the
  // same log as fast as it can: every one of its lines stays, and so does
  // every report line of every run.
  const std::string log = directory + "/log";
  write_file(log, "");
  std::atomic<bool> done{false};
  long written = 0;
  std::thread writer([&] {
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    for (; fd >= 0 && !done; ++written) {
      const std::string line = "w" + std::to_string(written) + "\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    }
    if (fd >= 0) ::close(fd);
  });
  // Appending is never cut (the seam's test holds every moment): two runs
  // show the second taking its place after the first.
  constexpr int runs = 2;
  int completed = 0;
  for (int run = 0; run < runs; ++run) {
    ChildOptions o = options();
    o.argv = {"/bin/sh", "-c", "exec \"$0\" >> log", program};
    const ChildResult result = run_child(o);
    if (result.exit_status == 0 && result.err.empty()) ++completed;
  }
  done = true;
  writer.join();

  EXPECT_EQ(completed, runs);
  const std::string after = read_file(log);
  expect_every_writer_line(after, written);
  // The other writer's lines may come between a run's report lines, never
  // inside one: count each report line.
  for (const char* line : {" SEE ZAV PU LOADS IN FILE ZAVPU.TXT\r\n", " MAXGEN =        3405\r\n"}) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = after.find(line, at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, static_cast<std::size_t>(runs)) << line;
  }
}

TEST_F(Destination, ALogWrittenWhereItStandsKeepsAnotherWritersLines) {
  // `{ writer & adequacy; } > log`, as `make -j > log` shares one open log:
  // the other writer writes line after line, each in one write, from before
  // the run starts until after it ends, at the offset they share. The
  // report's first line is cut only of older bytes beyond it, and there are
  // none: every line of the other writer stays, whole, and no hole of NUL
  // bytes takes its place. (The moments of the cut are the seam's to test.)
  const std::string log = directory + "/log";
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  std::atomic<long> written{0};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (long n = 0; !done; written = ++n) {
      const std::string line = "w" + std::to_string(n) + "\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    }
  });
  const auto wait_for = [&](long lines) {
    while (written < lines && !done) std::this_thread::yield();
  };
  wait_for(100);
  ChildOptions o = options();
  o.output = StandardOutput::descriptor;
  o.output_descriptor = fd;
  const ChildResult result = run_child(o);
  wait_for(written + 100);
  done = true;
  writer.join();
  ::close(fd);

  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string text = read_file(log);
  ASSERT_EQ(text.find('\0'), std::string::npos) << "a hole where another writer's line was";
  expect_every_writer_line(text, written);
  for (std::size_t line = 0, at = 0; line < 7; ++line) {
    const std::size_t end = complete_report.find('\n', at) + 1;
    EXPECT_NE(text.find(complete_report.substr(at, end - at)), std::string::npos) << "report line " << line;
    at = end;
  }
}

TEST_F(Destination, AnAppendOnlyLogTakesTheReport) {
  // "chattr +a log": the file system refuses every cut, and nothing needs one.
  const std::string log = directory + "/log";
  const std::string before = "an earlier line of the log\n";
  write_file(log, before);
  if (std::system(("chattr +a '" + log + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system or user cannot make a file append-only";
  }
  ChildOptions o = options();
  o.argv = {"/bin/sh", "-c", "exec \"$0\" >> log", program};
  const ChildResult result = run_child(o);
  EXPECT_EQ(std::system(("chattr -a '" + log + "'").c_str()), 0);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(log), before + complete_report);
}

// --- A terminal as the load file ------------------------------------------------

TEST_F(Destination, ATerminalLoadFileNeverBecomesTheControllingTerminal) {
  // Started in a session of its own (setsid, a service manager), with
  // ZAVPU.TXT a link to a pseudo-terminal. When that terminal hangs up, the
  // run has lost its load file, not its console: a failed write, not a
  // closed window.
  const RawTerminal pty = open_raw_terminal();
  const int master = pty.master;
  const int terminal = pty.terminal;
  ASSERT_EQ(::symlink(::ttyname(terminal), path().c_str()), 0);
  std::string tty_field = "?";
  std::size_t received = 0;
  ChildOptions o = options();
  o.new_session = true;
  o.marker = notice_and_rates;
  o.at_marker = [&](int pid) {
    // The load file is open by now: the seventh field of the process's stat
    // is its controlling terminal, 0 for none.
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    stat = stat.substr(stat.rfind(')') + 2);
    std::istringstream fields(stat);
    std::string field;
    for (int i = 3; i <= 7 && fields >> field; ++i) tty_field = field;
    ::close(terminal);
    char buffer[4096];
    while (received < 100000) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      received += static_cast<std::size_t>(n);
    }
    ::close(master);  // the hang-up
  };
  const ChildResult result = run_child(o);

  EXPECT_EQ(tty_field, "0");
  EXPECT_GE(received, 100000u);
  EXPECT_EQ(result.exit_status, 38) << result.err;
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: Input/output error\r\r");
  EXPECT_EQ(lines[1].rfind("adequacy: severe (38): error during write, unit 5, file ", 0), 0u) << lines[1];
  EXPECT_EQ(result.err.find("window-CLOSE"), std::string::npos);
}

// --- The current directory ----------------------------------------------------

TEST_F(Destination, ADirectoryWhoseAncestorsCannotBeSearched) {
  if (::geteuid() != 0) GTEST_SKIP() << "an unsearchable directory stops only an unprivileged user";
  // The user may write here ("touch ZAVPU.TXT" works) but may not pass
  // through the directory above it: the run was started from inside.
  const std::string above = directory + "/above";
  const std::string here = above + "/here";
  ASSERT_EQ(::mkdir(above.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(here.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(here.c_str(), 0777), 0);
  ChildOptions o = options();
  o.argv = {reachable_copy(program, directory)};
  o.directory = here;
  o.unprivileged = true;
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, complete_report);
  EXPECT_TRUE(read_file(here + "/ZAVPU.TXT") == complete_load_file());
}

}  // namespace
}  // namespace adequacy::testing
