// What reaches standard error, whoever chose the names: a directory or a
// program name holding a line end or a terminal's escape sequence cannot add
// a report line or steer the terminal, and a report that waits on a stalled
// terminal arrives whole however often a signal interrupts it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report.h"
#include "run_directory.h"
#include "../support/waits.h"

namespace adequacy::testing {
namespace {

// A name as an attacker would choose it: a line end followed by a forged
// report, and escape sequences that retitle and clear a terminal.
const std::string forged_name = "x\nadequacy: severe (47): forged\x1b]0;owned\x07\x1b[2J\x7f";
// The same name as a report shows it.
const std::string forged_name_shown = "x\\012adequacy: severe (47): forged\\033]0;owned\\007\\033[2J\\177";

bool has_control_byte_but_line_ends(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F) return true;
  }
  return false;
}

class OutsideText : public InRunDirectory {};

TEST_F(OutsideText, ADirectoryNameCannotForgeAReportLine) {
  // The open fails (ZAVPU.TXT is a directory), and the report names the path.
  const std::string here = directory + "/" + forged_name;
  ASSERT_EQ(::mkdir(here.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((here + "/ZAVPU.TXT").c_str(), 0777), 0);
  ChildOptions o = options();
  o.directory = here;
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.exit_status, 9);
  EXPECT_FALSE(has_control_byte_but_line_ends(result.err)) << result.err;
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: severe (9): permission to access file denied, unit 5, file " + directory + "/" +
                          forged_name_shown + "/ZAVPU.TXT\r\r");
  EXPECT_EQ(lines[1], traceback_header);
  // One report line, then the traceback: nothing else starts like a report.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i].rfind("adequacy:", 0), 0u) << lines[i];
}

TEST_F(OutsideText, APlainNameShowsUnchanged) {
  // Blanks, non-ASCII letters and a backslash are no control bytes, in a
  // UTF-8 locale whatever the test's own.
  const std::string name = "a plain \xc3\xa9t\xc3\xa9 dir\\name";
  const std::string here = directory + "/" + name;
  ASSERT_EQ(::mkdir(here.c_str(), 0777), 0);
  ASSERT_EQ(::symlink("/dev/full", (here + "/ZAVPU.TXT").c_str()), 0);
  ChildOptions o = options();
  o.argv = {"/usr/bin/env", "LC_ALL=C.UTF-8", program};
  o.directory = here;
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.exit_status, 38);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit 5, file " + here + "/ZAVPU.TXT\r\r");
}

TEST_F(OutsideText, AProgramNameCannotForgeATracebackLine) {
  // Started by a link whose name is the forged one: the image column shows
  // the name escaped, and every line after the report is a frame.
  const std::string link = directory + "/" + forged_name;
  ASSERT_EQ(::symlink(altered_program.c_str(), link.c_str()), 0);
  ChildOptions o = options();
  o.argv = {link, "overflow"};
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.exit_status, 165);
  EXPECT_FALSE(has_control_byte_but_line_ends(result.err)) << result.err;
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 4u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: severe (165): Program Exception - integer overflow\r\r");
  EXPECT_EQ(lines[1], traceback_header);
  bool named = false;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    Frame frame;
    ASSERT_TRUE(parse_frame(lines[i], frame)) << lines[i];
    if (frame.routine == "build_outage_tabl") {
      // The image's first 17 characters, escapes included.
      EXPECT_EQ(frame.image, forged_name_shown.substr(0, 17));
      named = true;
    }
  }
  EXPECT_TRUE(named) << result.err;
}

// --- A report that waits on a terminal ----------------------------------------

TEST_F(OutsideText, AReportInterruptedOnAStalledTerminalArrivesWhole) {
  // Standard error is a terminal nobody reads: its buffer is full before the
  // run starts, so the report waits. control-C arrives again and again (the
  // run is already ending: each handler comes back), and each time a little
  // room is made, so each write takes part of the report and is cut short.
  const RawTerminal pty = open_raw_terminal();
  const int master = pty.master;
  const int terminal = pty.terminal;
  const int flags = ::fcntl(terminal, F_GETFL);
  ::fcntl(terminal, F_SETFL, flags | O_NONBLOCK);
  std::size_t filled = 0;
  const std::string fill(512, 'f');
  for (ssize_t n; (n = ::write(terminal, fill.data(), fill.size())) > 0;) filled += static_cast<std::size_t>(n);
  ::fcntl(terminal, F_SETFL, flags);
  ASSERT_GT(filled, 0u);

  ASSERT_EQ(::symlink("/dev/full", path().c_str()), 0);
  ChildOptions o = options();
  o.error = StandardError::descriptor;
  o.error_descriptor = terminal;
  o.marker = notice_and_rates;
  std::string received;
  auto read_some = [&](int timeout_ms, std::size_t at_most) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, std::min(at_most, sizeof buffer));
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
    return true;
  };
  o.at_marker = [&](int pid) {
    ::close(terminal);
    for (int i = 0; i < 200; ++i) {
      if (!wait_until_sleeping(pid)) break;
      // Room for part of the report; the write takes it and waits again.
      read_some(50, 256);
      ::usleep(10000);
      ::kill(pid, SIGINT);
    }
    while (read_some(2000, 4096)) {
    }
  };
  const ChildResult result = run_child(o);
  ::close(master);

  EXPECT_EQ(result.exit_status, 38) << "signal " << result.signal;
  ASSERT_GE(received.size(), filled);
  EXPECT_EQ(received.substr(0, filled), std::string(filled, 'f'));
  const std::vector<std::string> lines = lines_of(received.substr(filled));
  ASSERT_GE(lines.size(), 4u) << received.substr(filled);
  EXPECT_EQ(lines[0], "adequacy: No space left on device\r\r");
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit 5, file " + path() + "\r\r");
  EXPECT_EQ(lines[2], traceback_header);
  // Every frame whole, down to the last line end.
  for (std::size_t i = 3; i < lines.size(); ++i) {
    Frame frame;
    EXPECT_TRUE(parse_frame(lines[i], frame)) << i << ": " << lines[i];
  }
  EXPECT_EQ(received.back(), '\n');
  // control-C never took over a run that was already ending.
  EXPECT_EQ(received.find("control-C"), std::string::npos);
}

}  // namespace
}  // namespace adequacy::testing
