// What the running program installs, at the study's start (everything its
// start-up and the guard set) and after the ending's claim, with standard
// output and error a pipe and a terminal: the console and ending signals
// take the handler that only notes them, without SA_RESTART; the processor
// faults one handler of their own; a closed pipe and a file-size limit are
// ignored; nothing else is installed.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "../support/child.h"
#include "program.h"

namespace adequacy::testing {
namespace {

struct Disposition {
  std::string kind;
  unsigned flags;
};
using Moments = std::map<std::string, std::map<int, Disposition>>;

Moments parse(const std::string& out) {
  Moments moments;
  std::istringstream lines(out);
  std::string moment, kind;
  int signal_number;
  std::string flags;
  while (lines >> moment >> signal_number >> kind >> flags) {
    moments[moment][signal_number] = {kind, static_cast<unsigned>(std::stoul(flags, nullptr, 16))};
  }
  return moments;
}

std::string read_available(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

void expect_installed(const Moments& moments) {
  const std::set<int> noted = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};
  const std::set<int> faults = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  const std::set<int> ignored = {SIGPIPE, SIGXFSZ};
  ASSERT_EQ(moments.size(), 2u) << "the moments printed";
  for (const auto& [moment, signals] : moments) {
    SCOPED_TRACE(moment);
    std::string fault_handler;
    for (const auto& [s, d] : signals) {
      SCOPED_TRACE("signal " + std::to_string(s));
      if (noted.count(s) != 0) {
        EXPECT_EQ(d.kind, "note");
        EXPECT_EQ(d.flags & (SA_RESTART | SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER), 0u);
      } else if (faults.count(s) != 0) {
        EXPECT_NE(d.kind, "note");
        EXPECT_NE(d.kind, "ignored");
        if (fault_handler.empty()) fault_handler = d.kind;
        EXPECT_EQ(d.kind, fault_handler) << "one handler for every fault";
        EXPECT_NE(d.flags & SA_SIGINFO, 0u);
        EXPECT_EQ(d.flags & SA_RESTART, 0u);
        // A stack that ran out leaves no room for a handler on it.
        if (s == SIGSEGV || s == SIGBUS) EXPECT_NE(d.flags & SA_ONSTACK, 0u);
      } else {
        EXPECT_TRUE(ignored.count(s) != 0) << "installed: " << d.kind;
        EXPECT_EQ(d.kind, "ignored");
      }
    }
    for (const std::set<int>* wanted : {&noted, &faults, &ignored}) {
      for (const int s : *wanted) EXPECT_EQ(signals.count(s), 1u) << "signal " << s << " left at its default";
    }
  }
}

TEST(Dispositions, AreTheNoteHandlerTheFaultHandlerAndTwoIgnoredWhereverTheOutputsGo) {
  const std::string directory = make_temp_directory();
  {
    SCOPED_TRACE("pipes");
    ChildOptions o;
    o.argv = {altered_program, "dispositions"};
    o.directory = directory;
    const ChildResult result = run_child(o);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    expect_installed(parse(result.out));
  }
  {
    SCOPED_TRACE("a terminal");
    const RawTerminal pty = open_raw_terminal();
    ChildOptions o;
    o.argv = {altered_program, "dispositions"};
    o.directory = directory;
    o.output = StandardOutput::descriptor;
    o.output_descriptor = pty.terminal;
    o.error = StandardError::descriptor;
    o.error_descriptor = pty.terminal;
    const ChildResult result = run_child(o);
    ::close(pty.terminal);
    const std::string out = read_available(pty.master);
    ::close(pty.master);
    EXPECT_EQ(result.exit_status, 0) << out;
    expect_installed(parse(out));
  }
  remove_tree(directory);
}

}  // namespace
}  // namespace adequacy::testing
