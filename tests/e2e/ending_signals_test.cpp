// How a run ends when something outside asks it to: control-C in a shell
// script stops the script too, and the signals of `timeout`, `kill`, batch
// schedulers and timers end the run by their default action, never inside a
// line of the load file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "report.h"
#include "run_directory.h"
#include "../support/waits.h"

namespace adequacy::testing {
namespace {

class EndingSignal : public InRunDirectory {
 protected:
  void SetUp() override {
    ASSERT_EQ(complete_load_file().size(), load_file_size);
    InRunDirectory::SetUp();
  }

  // A run that gets `signal_number` `delay_us` after the first record is written.
  ChildResult run_signalled(int signal_number, useconds_t delay_us) {
    ChildOptions o = options();
    o.marker = notice_and_rates;
    o.at_marker = [&](int pid) {
      wait_for_bytes(pid, path());
      ::usleep(delay_us);
      ::kill(pid, signal_number);
    };
    return run_child(o);
  }
};

TEST_F(EndingSignal, ControlCInAShellLoopStopsTheLoop) {
  // A terminal sends control-C to the whole foreground group: the shell and
  // the program. The shell goes on to the next run only if the program
  // handled the signal and exited by itself.
  ChildOptions o = options();
  o.argv = {"/bin/bash", "-c", "for i in 1 2 3; do \"$0\"; echo \"run $i ended with $?\" >&2; done", program};
  o.own_process_group = true;
  o.marker = notice_and_rates;
  o.at_marker = [](int pid) { ::kill(-pid, SIGINT); };
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.out, notice_and_rates);
  EXPECT_EQ(result.err, "adequacy: error (200): program aborting due to control-C event\r\r\n");
}

TEST_F(EndingSignal, TheShellShowsTheStatusOfAnInterruptedCommand) {
  // Control-C for the program alone: the script goes on and sees 130.
  ChildOptions o = options();
  o.argv = {"/bin/sh", "-c", "\"$0\"; echo \"status $?\"", program};
  o.marker = notice_and_rates;
  o.at_marker = [](int shell) {
    // The program is the shell's only child.
    const std::string children = read_file("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                                           "/children");
    ::kill(std::stoi(children), SIGINT);
  };
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, notice_and_rates + "status 130\n");
}

TEST_F(EndingSignal, TerminationAtManyMomentsLeavesOnlyWholeLines) {
  // The kernel cuts a write short when a fatal signal is pending, and a write
  // that crosses a page of the file is the one at risk: only a signal held
  // for the line keeps every moment whole.
  for (useconds_t delay = 0; delay < 360000; delay += 15000) {
    SCOPED_TRACE("SIGTERM " + std::to_string(delay / 1000) + " ms after the first record");
    const ChildResult result = run_signalled(SIGTERM, delay);
    const std::string file = read_file(directory + "/ZAVPU.TXT");
    if (result.exit_status == 0) {
      // The run was over before the signal came.
      EXPECT_TRUE(file == complete_load_file());
      continue;
    }
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(ends_on_a_whole_line(file)) << file.size() << " bytes";
  }
}

struct OtherSignal {
  const char* name;
  int signal;
};
void PrintTo(const OtherSignal& value, std::ostream* out) { *out << value.name; }

class DefaultActionSignal : public EndingSignal, public ::testing::WithParamInterface<OtherSignal> {};

TEST_P(DefaultActionSignal, EndsTheRunByItselfOnAWholeLine) {
  const ChildResult result = run_signalled(GetParam().signal, 50000);
  const std::string file = read_file(directory + "/ZAVPU.TXT");
  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.err, "");
  EXPECT_LT(file.size(), load_file_size);
  EXPECT_TRUE(ends_on_a_whole_line(file)) << file.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Signals, DefaultActionSignal,
                         ::testing::Values(OtherSignal{"SIGUSR1", SIGUSR1}, OtherSignal{"SIGUSR2", SIGUSR2},
                                           OtherSignal{"SIGALRM", SIGALRM}, OtherSignal{"SIGVTALRM", SIGVTALRM},
                                           OtherSignal{"SIGPROF", SIGPROF},
                                           // Fault signals sent by `kill` name no fault of the program.
                                           OtherSignal{"SIGSEGV", SIGSEGV}, OtherSignal{"SIGBUS", SIGBUS},
                                           OtherSignal{"SIGFPE", SIGFPE}, OtherSignal{"SIGILL", SIGILL}),
                         [](const ::testing::TestParamInfo<OtherSignal>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace adequacy::testing
