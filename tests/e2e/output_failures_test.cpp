// Every way the two outputs can fail on this system: the report on standard
// error, the status, what reached standard output and what the load file holds.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report.h"

namespace adequacy::testing {
namespace {

class OutputFailure : public ::testing::Test {
 protected:
  void SetUp() override { directory = make_temp_directory(); }
  void TearDown() override {
    ::chmod(directory.c_str(), 0777);
    remove_tree(directory);
  }

  ChildOptions options() const {
    ChildOptions o;
    o.argv = {program};
    o.directory = directory;
    return o;
  }
  // As an unprivileged user, who must be able to reach the program.
  ChildOptions unprivileged_options() {
    ChildOptions o = options();
    tools = make_temp_directory();
    o.argv = {reachable_copy(program, tools)};
    o.unprivileged = true;
    return o;
  }
  std::string path() const { return directory + "/ZAVPU.TXT"; }

  // The report line, then a traceback of frames that reaches the study's
  // write statement.
  static void expect_severe_with_traceback(const std::string& err, const std::string& report_line,
                                           std::size_t report_index = 0) {
    const std::vector<std::string> lines = lines_of(err);
    ASSERT_GT(lines.size(), report_index + 2) << err;
    EXPECT_EQ(lines[report_index], report_line + "\r\r");
    EXPECT_EQ(lines[report_index + 1], traceback_header);
    for (std::size_t i = report_index + 2; i < lines.size(); ++i) {
      Frame frame;
      EXPECT_TRUE(parse_frame(lines[i], frame)) << lines[i];
    }
    EXPECT_LE(lines.size() - report_index - 2, 20u);
  }

  std::string directory;
  std::string tools;
};

TEST_F(OutputFailure, ReadOnlyLoadFileKeepsItsContent) {
  const std::string old_content = "an older load file\r\n";
  write_file(path(), old_content);
  ::chmod(path().c_str(), 0444);
  const ChildResult result = run_child(unprivileged_options());
  remove_tree(tools);

  EXPECT_EQ(result.exit_status, 47);
  EXPECT_EQ(result.out, notice_and_rates);
  expect_severe_with_traceback(result.err,
                               "adequacy: severe (47): write to READONLY file, unit 5, file " + path());
  // The traceback starts inside the reporter and shows the study's write.
  EXPECT_NE(result.err.find("run_load_model"), std::string::npos);
  EXPECT_NE(result.err.find("load_model.cpp"), std::string::npos);
  EXPECT_EQ(read_file(path()), old_content);
}

TEST_F(OutputFailure, DirectoryThatRefusesTheNewFile) {
  ::chmod(directory.c_str(), 0555);
  const ChildResult result = run_child(unprivileged_options());
  remove_tree(tools);

  EXPECT_EQ(result.exit_status, 9);
  EXPECT_EQ(result.out, "");  // nothing is printed before the load file is open
  expect_severe_with_traceback(result.err,
                               "adequacy: severe (9): permission to access file denied, unit 5, file " + path());
  EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(OutputFailure, LoadFileNameTakenByADirectory) {
  std::filesystem::create_directory(path());
  const ChildResult result = run_child(options());
  EXPECT_EQ(result.exit_status, 9);
  EXPECT_EQ(result.out, "");
  expect_severe_with_traceback(result.err,
                               "adequacy: severe (9): permission to access file denied, unit 5, file " + path());
}

TEST_F(OutputFailure, CurrentDirectoryThatNoLongerExists) {
  const std::string gone = directory + "/gone";
  std::filesystem::create_directory(gone);
  ChildOptions o = options();
  o.directory = gone;
  o.remove_directory = true;
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 29);
  EXPECT_EQ(result.out, "");
  // No full path can be resolved: the report names the bare file.
  expect_severe_with_traceback(result.err, "adequacy: severe (29): file not found, unit 5, file ZAVPU.TXT");
}

TEST_F(OutputFailure, FullDiskAtTheFirstRecord) {
  std::filesystem::create_symlink("/dev/full", path());
  const ChildResult result = run_child(options());
  EXPECT_EQ(result.exit_status, 38);
  EXPECT_EQ(result.out, notice_and_rates);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "adequacy: No space left on device\r\r");
  expect_severe_with_traceback(result.err, "adequacy: severe (38): error during write, unit 5, file " + path(), 1);
}

TEST_F(OutputFailure, ShortWriteIsTakenBackSoTheFileEndsWithAWholeLine) {
  // The size limit falls 7 bytes into the fourth record: the system takes
  // only part of that line.
  ChildOptions o = options();
  o.file_size_limit = 3 * 22 + 7;
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 38);
  EXPECT_EQ(result.out, notice_and_rates);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "adequacy: File too large\r\r");
  expect_severe_with_traceback(result.err, "adequacy: severe (38): error during write, unit 5, file " + path(), 1);
  const std::string file = read_file(path());
  ASSERT_EQ(file.size(), 3u * 22);
  EXPECT_EQ(load_file_line(file, 1), " 0.5371122  1530.770");
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

struct FailingOutput {
  const char* name;
  StandardOutput output;
  const char* system_text;
};
// Named in test listings by what it alters or names.
void PrintTo(const FailingOutput& value, std::ostream* out) { *out << value.name; }


class StandardOutputFailure : public OutputFailure, public ::testing::WithParamInterface<FailingOutput> {};

TEST_P(StandardOutputFailure, FirstLineFailsOnConout) {
  ChildOptions o = options();
  o.output = GetParam().output;
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 38);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], std::string("adequacy: ") + GetParam().system_text + "\r\r");
  expect_severe_with_traceback(result.err, "adequacy: severe (38): error during write, unit -1, file CONOUT$", 1);
  // The load file was connected first and holds no record.
  EXPECT_TRUE(std::filesystem::exists(path()));
  EXPECT_EQ(read_file(path()), "");
}

INSTANTIATE_TEST_SUITE_P(Destinations, StandardOutputFailure,
                         ::testing::Values(FailingOutput{"full_device", StandardOutput::device_full,
                                                         "No space left on device"},
                                           FailingOutput{"closed_pipe", StandardOutput::closed_pipe, "Broken pipe"}),
                         [](const ::testing::TestParamInfo<FailingOutput>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(OutputFailure, SecondRunWhileTheFirstWrites) {
  ChildResult second;
  ChildOptions first = options();
  // The first run is held still once its load file is open and its notice
  // printed; the second starts in the same directory meanwhile.
  first.marker = "ZAVPU.TXT\r\n";
  first.at_marker = [&](int pid) {
    ::kill(pid, SIGSTOP);
    second = run_child(options());
    ::kill(pid, SIGCONT);
  };
  const ChildResult result = run_child(first);

  EXPECT_EQ(second.exit_status, 30);
  EXPECT_EQ(second.out, "");
  const std::vector<std::string> lines = lines_of(second.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "adequacy: Resource temporarily unavailable\r\r");
  expect_severe_with_traceback(second.err, "adequacy: severe (30): open failure, unit 5, file " + path(), 1);

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, complete_report);
  EXPECT_EQ(result.err, "");
  const std::string file = read_file(path());
  EXPECT_EQ(file.size(), load_file_size);
  EXPECT_EQ(load_file_line(file, 1), " 0.5371122  1530.770");
  EXPECT_EQ(load_file_line(file, 262080), " 0.5783400");
}

}  // namespace
}  // namespace adequacy::testing
