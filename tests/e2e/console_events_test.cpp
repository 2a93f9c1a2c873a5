// control-C, control-BREAK and a closed terminal mid-run: the report without
// traceback, the status (control-C: the signal itself), and a load file that
// ends with a complete line.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "report.h"
#include "../support/waits.h"

namespace adequacy::testing {
namespace {

struct ConsoleEvent {
  const char* name;
  int signal;
  const char* word;
  int status;         // -1: ended by the signal itself, as the shell must see it
};
// Named in test listings by what it alters or names.
void PrintTo(const ConsoleEvent& value, std::ostream* out) { *out << value.name; }


class ConsoleEventMidRun : public ::testing::TestWithParam<ConsoleEvent> {};

TEST_P(ConsoleEventMidRun, ReportStatusAndACompleteLastLine) {
  const ConsoleEvent& event = GetParam();
  ASSERT_EQ(complete_load_file().size(), load_file_size);
  const std::string directory = make_temp_directory();
  ChildOptions options;
  options.argv = {program};
  options.directory = directory;
  // The rates are printed just before the first record: the event arrives
  // once the load file is being written.
  options.marker = notice_and_rates;
  options.at_marker = [&](int pid) {
    const std::string path = directory + "/ZAVPU.TXT";
    wait_for_bytes(pid, path);
    ::kill(pid, event.signal);
  };
  const ChildResult result = run_child(options);
  const std::string file = read_file(directory + "/ZAVPU.TXT");
  remove_tree(directory);

  EXPECT_EQ(result.exit_status, event.status);
  EXPECT_EQ(result.signal, event.status == -1 ? event.signal : 0);
  EXPECT_EQ(result.out, notice_and_rates);
  EXPECT_EQ(result.err, std::string("adequacy: error (200): program aborting due to ") + event.word + " event\r\r\n");
  // Cut off mid-run, on a line boundary: a prefix of the complete file.
  EXPECT_LT(file.size(), load_file_size);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
  EXPECT_TRUE(ends_on_a_whole_line(file)) << file.size();
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEventMidRun,
                         ::testing::Values(ConsoleEvent{"control_c", SIGINT, "control-C", -1},
                                           ConsoleEvent{"control_break", SIGQUIT, "control-BREAK", 1},
                                           ConsoleEvent{"window_close", SIGHUP, "window-CLOSE", 2}),
                         [](const ::testing::TestParamInfo<ConsoleEvent>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace adequacy::testing
