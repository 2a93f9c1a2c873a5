// A complete run: the report, the load file, nothing on standard error,
// status 0, whatever standard output is and whatever ZAVPU.TXT held before.
#include <gtest/gtest.h>

#include "program.h"

namespace adequacy::testing {
namespace {

class NormalRun : public ::testing::Test {
 protected:
  void SetUp() override { directory = make_temp_directory(); }
  void TearDown() override { remove_tree(directory); }

  ChildResult run(StandardOutput output = StandardOutput::pipe, const std::string& output_file = "",
                  bool read_write = false) {
    ChildOptions options;
    options.argv = {program, "ignored", "arguments"};
    options.directory = directory;
    options.output = output;
    options.output_file = output_file;
    options.output_read_write = read_write;
    return run_child(options);
  }
  std::string load_file() const { return read_file(directory + "/ZAVPU.TXT"); }

  std::string directory;
};

TEST_F(NormalRun, SevenLinesAndTheWholeLoadFile) {
  const ChildResult result = run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, complete_report);
  EXPECT_EQ(result.out.size(), 301u);
  EXPECT_EQ(result.err, "");

  const std::string file = load_file();
  ASSERT_EQ(file.size(), load_file_size);
  std::size_t lines = 0;
  std::size_t at = 0;
  // 8736 lines of 22 bytes, then 253344 of 12, each ending CR LF.
  while (at < file.size()) {
    const std::size_t length = lines < 8736 ? 22 : 12;
    ASSERT_EQ(file.compare(at + length - 2, 2, "\r\n"), 0) << "line " << lines + 1;
    at += length;
    ++lines;
  }
  EXPECT_EQ(lines, 262080u);
  EXPECT_EQ(load_file_line(file, 1), " 0.5371122  1530.770");
  EXPECT_EQ(load_file_line(file, 8442), " 1.0000000  2850.000");
  EXPECT_EQ(load_file_line(file, 8443), " 1.0000000  2850.000");
  EXPECT_EQ(load_file_line(file, 6365).substr(10), "   965.616");
  EXPECT_EQ(load_file_line(file, 8737), " 0.5371122");
  EXPECT_EQ(load_file_line(file, 262080), " 0.5783400");
}

TEST_F(NormalRun, SameBytesToAFileATerminalAndAPipe) {
  const ChildResult piped = run();
  const std::string reference = load_file();

  // A report file that held more (`1<> report.txt`) is cut after the
  // first line.
  const std::string report = directory + "/report.txt";
  write_file(report, std::string(5000, 'x'));
  const ChildResult to_file = run(StandardOutput::file, report, true);
  EXPECT_EQ(to_file.exit_status, 0);
  EXPECT_EQ(read_file(report), complete_report);

  const ChildResult to_terminal = run(StandardOutput::terminal);
  EXPECT_EQ(to_terminal.exit_status, 0);
  EXPECT_EQ(to_terminal.out, complete_report);
  EXPECT_EQ(load_file(), reference);
  EXPECT_EQ(piped.out, complete_report);
}

TEST_F(NormalRun, AnOlderLoadFileIsReplacedWhateverItsLength) {
  run();
  const std::string reference = load_file();
  ASSERT_EQ(reference.size(), load_file_size);

  for (const std::size_t old_size : {std::size_t{10}, load_file_size - 1, load_file_size * 2}) {
    write_file(directory + "/ZAVPU.TXT", std::string(old_size, '#'));
    const ChildResult result = run();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(load_file(), reference) << "old file of " << old_size << " bytes";
  }
}

}  // namespace
}  // namespace adequacy::testing
