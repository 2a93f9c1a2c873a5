// The edges of the process: standard streams that are closed or that are the
// load file itself, an older load file when the first record fails, signals
// that the parent left ignored, a stack of a few kilobytes and a system
// without /dev/null. In every case the older load
// file is kept byte for byte until a record is written, and no report text
// ever reaches it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "report.h"
#include "run_directory.h"

namespace adequacy::testing {
namespace {

const std::string old_content = "an older load file, of the last run\r\n";

class ProcessEdge : public InRunDirectory {
 protected:
  static void expect_no_report_text(const std::string& file) {
    EXPECT_EQ(file.find("adequacy"), std::string::npos);
    EXPECT_EQ(file.find("SEE ZAV PU"), std::string::npos);
    EXPECT_EQ(file.find("Image"), std::string::npos);
  }

};

// --- Standard streams -------------------------------------------------------

struct StreamCase {
  const char* name;
  StandardOutput output;
  StandardError error;
  bool output_is_load_file;
  bool error_is_load_file;
  int status;
  const char* system_text;  // the first line of standard error, when it is a pipe
  const char* report;       // the second, when it names no path
  bool report_printed;      // the seven lines reach standard output
};
void PrintTo(const StreamCase& value, std::ostream* out) { *out << value.name; }

class StandardStream : public ProcessEdge, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StandardStream, NeverMixesWithTheLoadFile) {
  const StreamCase& c = GetParam();
  write_file(path(), old_content);
  ChildOptions o = options();
  o.output = c.output;
  o.error = c.error;
  if (c.output_is_load_file) {
    o.output_file = path();
    o.output_read_write = true;
  }
  if (c.error_is_load_file) o.error_file = path();
  const ChildResult result = run_child(o);
  const std::string file = read_file(path());

  EXPECT_EQ(result.exit_status, c.status);
  if (c.report_printed) {
    EXPECT_EQ(result.out, complete_report);
  }
  if (c.error == StandardError::pipe) {
    const std::vector<std::string> lines = lines_of(result.err);
    ASSERT_GE(lines.size(), 3u) << result.err;
    EXPECT_EQ(lines[0], std::string("adequacy: ") + c.system_text + "\r\r");
    if (*c.report != '\0') {
      EXPECT_EQ(lines[1], std::string(c.report) + "\r\r");
    }
    EXPECT_EQ(lines[2], traceback_header);
  }
  if (c.status == 0) {
    // A complete run, its records only.
    EXPECT_EQ(file.size(), load_file_size);
    EXPECT_EQ(load_file_line(file, 1), " 0.5371122  1530.770");
    expect_no_report_text(file);
  } else if (!c.error_is_load_file) {
    // Ended before the first record: the older file as it was.
    EXPECT_EQ(file, old_content);
  } else {
    // Standard error was pointed at the file by hand and holds the report;
    // the program itself wrote no record there.
    EXPECT_EQ(file.find(" 0.5371122"), std::string::npos);
    EXPECT_NE(file.find("severe (30)"), std::string::npos);
  }
}

const std::string open_failure = "adequacy: severe (30): open failure, unit 5, file ";

INSTANTIATE_TEST_SUITE_P(
    Streams, StandardStream,
    ::testing::Values(
        StreamCase{"output_closed", StandardOutput::closed, StandardError::pipe, false, false, 38,
                   "Bad file descriptor", "adequacy: severe (38): error during write, unit -1, file CONOUT$", false},
        StreamCase{"error_closed", StandardOutput::pipe, StandardError::closed, false, false, 0, "", "", true},
        StreamCase{"error_closed_and_output_full", StandardOutput::device_full, StandardError::closed, false, false,
                   38, "", "", false},
        StreamCase{"output_is_the_load_file", StandardOutput::file, StandardError::pipe, true, false, 30,
                   "Resource temporarily unavailable", "", false},
        StreamCase{"error_is_the_load_file", StandardOutput::pipe, StandardError::file, false, true, 30, "", "",
                   false}),
    [](const ::testing::TestParamInfo<StreamCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(ProcessEdge, OutputThatIsTheLoadFileNamesItInTheReport) {
  write_file(path(), old_content);
  ChildOptions o = options();
  o.output = StandardOutput::file;
  o.output_file = path();
  o.output_read_write = true;
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 30);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], open_failure + path() + "\r\r");
  EXPECT_EQ(read_file(path()), old_content);
}

// --- The first record -------------------------------------------------------

struct FirstRecordCase {
  const char* name;
  std::size_t old_size;
  long size_limit;  // the first record (22 bytes) is cut short at it
};
void PrintTo(const FirstRecordCase& value, std::ostream* out) { *out << value.name; }

class FailedFirstRecord : public ProcessEdge, public ::testing::WithParamInterface<FirstRecordCase> {};

TEST_P(FailedFirstRecord, LeavesAnOlderFileAsItWas) {
  const FirstRecordCase& c = GetParam();
  std::string older;
  for (std::size_t i = 0; i < c.old_size; ++i) older += static_cast<char>('A' + i % 26);
  write_file(path(), older);
  ChildOptions o = options();
  o.file_size_limit = c.size_limit;
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.exit_status, 38);
  EXPECT_EQ(result.out, notice_and_rates);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "adequacy: File too large\r\r");
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit 5, file " + path() + "\r\r");
  EXPECT_EQ(read_file(path()), older);
}

INSTANTIATE_TEST_SUITE_P(
    OlderFiles, FailedFirstRecord,
    ::testing::Values(FirstRecordCase{"longer_than_the_limit", 560, 10},  // overwritten in part
                      FirstRecordCase{"shorter_than_the_part_written", 5, 10},
                      FirstRecordCase{"empty", 0, 10}),
    [](const ::testing::TestParamInfo<FirstRecordCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(ProcessEdge, AReportFileOverwrittenInPartKeepsThePartAndIsNeverCut) {
  // Standard output is an older report file ("1<>report.txt"); its first
  // line is cut short by the size limit, before any record is written.
  // Standard output may be shared with other writers: nothing of it is put
  // back or cut, the part stays as far as it got. The load file, the
  // program's own, keeps its older content whole.
  const std::string report = directory + "/report.txt";
  const std::string older(300, 'r');
  write_file(report, older);
  write_file(path(), old_content);
  ChildOptions o = options();
  o.output = StandardOutput::file;
  o.output_file = report;
  o.output_read_write = true;
  o.file_size_limit = 20;
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 38);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit -1, file CONOUT$\r\r");
  EXPECT_EQ(read_file(report), notice_and_rates.substr(0, 20) + older.substr(20));
  EXPECT_EQ(read_file(path()), old_content);
}

// --- Signals the parent left ignored ----------------------------------------

struct IgnoredSignal {
  const char* name;
  int signal;
};
void PrintTo(const IgnoredSignal& value, std::ostream* out) { *out << value.name; }

class InheritedIgnore : public ProcessEdge, public ::testing::WithParamInterface<IgnoredSignal> {};

TEST_P(InheritedIgnore, StaysIgnoredAndTheRunCompletes) {
  ChildOptions o = options();
  // nohup ignores SIGHUP; a background job of a script starts with SIGINT
  // and SIGQUIT ignored; a service may be started with SIGTERM ignored.
  o.ignored_signals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
  o.marker = notice_and_rates;
  o.at_marker = [&](int pid) { ::kill(pid, GetParam().signal); };
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, complete_report);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(path()).size(), load_file_size);
}

INSTANTIATE_TEST_SUITE_P(Signals, InheritedIgnore,
                         ::testing::Values(IgnoredSignal{"control_c", SIGINT}, IgnoredSignal{"control_break", SIGQUIT},
                                           IgnoredSignal{"window_close", SIGHUP}, IgnoredSignal{"terminate", SIGTERM}),
                         [](const ::testing::TestParamInfo<IgnoredSignal>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(ProcessEdge, OnlyTheIgnoredSignalStaysIgnored) {
  // nohup leaves control-C as it is: it still ends the run.
  ChildOptions o = options();
  o.ignored_signals = {SIGHUP};
  o.marker = notice_and_rates;
  o.at_marker = [&](int pid) {
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGINT);
  };
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.err, "adequacy: error (200): program aborting due to control-C event\r\r\n");
}

// --- Signals the parent left blocked ------------------------------------------

struct BlockedSignal {
  const char* name;
  const char* alteration;  // nullptr: the program itself, sent `signal` at the marker
  int signal;
  int exit_status;  // -1: ended by `signal`
  const char* report;
};
void PrintTo(const BlockedSignal& value, std::ostream* out) { *out << value.name; }

class InheritedBlock : public ProcessEdge, public ::testing::WithParamInterface<BlockedSignal> {};

TEST_P(InheritedBlock, IsUnblockedSoTheEventStillEndsTheRun) {
  // A parent (a service manager, a script's trap) started the program with
  // these blocked: control-C, a request to end and the underflow trap must
  // still reach the program.
  const BlockedSignal& c = GetParam();
  ChildOptions o = options();
  o.blocked_signals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGFPE, SIGSEGV};
  if (c.alteration != nullptr) {
    o.argv = {altered_program, c.alteration};
  } else {
    o.marker = notice_and_rates;
    o.at_marker = [&](int pid) { ::kill(pid, c.signal); };
  }
  const ChildResult result = run_child(o);
  if (c.exit_status < 0) {
    EXPECT_EQ(result.signal, c.signal) << "exit status " << result.exit_status;
  } else {
    EXPECT_EQ(result.exit_status, c.exit_status) << "signal " << result.signal;
  }
  EXPECT_EQ(result.err.substr(0, std::string(c.report).size()), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InheritedBlock,
    ::testing::Values(
        BlockedSignal{"control_c", nullptr, SIGINT, -1, "adequacy: error (200): program aborting due to control-C event\r\r\n"},
        BlockedSignal{"terminate", nullptr, SIGTERM, -1, ""},
        BlockedSignal{"underflow_trap", "underflow", SIGFPE, 74, "adequacy: error (74): floating underflow\r\r\n"},
        // A blocked fault of the program's own would be forced to its default action.
        BlockedSignal{"access_violation", "smashed", SIGSEGV, 157,
                      "adequacy: severe (157): Program Exception - access violation\r\r\n"}),
    [](const ::testing::TestParamInfo<BlockedSignal>& param_info) { return std::string(param_info.param.name); });

// --- A small stack ----------------------------------------------------------

class SmallStack : public ProcessEdge, public ::testing::WithParamInterface<int> {};

TEST_P(SmallStack, AFailedWriteIsStillReported) {
#ifdef ADEQUACY_SANITIZED
  GTEST_SKIP() << "a sanitizer's run-time needs more stack than this";
#endif
  // "ulimit -s N" and a full disk at the first record: the report needs no
  // more stack than the study. Where the walk itself runs out, the frames
  // found so far stand and the traceback says it ended abnormally.
  ASSERT_EQ(::symlink("/dev/full", path().c_str()), 0);
  ChildOptions o = options();
  // The kernel starts the stack up to 8 KiB below its top at random (x86-64's
  // stack alignment), under the environment and the arguments: at 16 KiB
  // the dynamic loader itself ran out now and then, before main. So the
  // smallest size leaves those 8 KiB spare, and the environment is empty.
  o.argv = {"/bin/sh", "-c", "ulimit -s " + std::to_string(GetParam()) + " && exec /usr/bin/env -i \"$0\"", program};
  const ChildResult result = run_child(o);

  EXPECT_EQ(result.exit_status, 38) << "signal " << result.signal;
  EXPECT_EQ(result.out, notice_and_rates);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 4u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: No space left on device\r\r");
  EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit 5, file " + path() + "\r\r");
  EXPECT_EQ(lines[2], traceback_header);
  // Frames, as many as the stack allowed, and nothing else.
  Frame frame;
  for (std::size_t i = 3; i + 2 < lines.size(); ++i) EXPECT_TRUE(parse_frame(lines[i], frame)) << lines[i];
  const std::string& last = lines.back();
  EXPECT_TRUE(parse_frame(last, frame) || last == "Stack trace terminated abnormally.\r") << last;
}

INSTANTIATE_TEST_SUITE_P(Kilobytes, SmallStack, ::testing::Values(24, 32),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::to_string(param_info.param) + "_KiB";
                         });

// --- No /dev/null ------------------------------------------------------------

struct NoDevNullCase {
  const char* name;
  const char* redirection;  // the standard stream the shell closes
  int status;
};
void PrintTo(const NoDevNullCase& value, std::ostream* out) { *out << value.name; }

class WithoutDevNull : public ProcessEdge, public ::testing::WithParamInterface<NoDevNullCase> {};

TEST_P(WithoutDevNull, AClosedStreamIsStillHeld) {
  const std::string why = private_mounts_unavailable();
  if (!why.empty()) GTEST_SKIP() << "an empty /dev needs a mount namespace of its own: " << why;
  const NoDevNullCase& c = GetParam();
  write_file(path(), old_content);
  ChildOptions o = options();
  // An empty /dev, as in a bare container.
  o.argv = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
            std::string("mount -t tmpfs none /dev || exit 99\nexec \"$0\" ") + c.redirection, program};
  const ChildResult result = run_child(o);
  const std::string file = read_file(path());

  ASSERT_NE(result.exit_status, 99) << result.err;
  EXPECT_EQ(result.exit_status, c.status) << result.err;
  if (c.status == 0) {
    EXPECT_EQ(result.out, complete_report);
    EXPECT_EQ(file.size(), load_file_size);
    expect_no_report_text(file);
  } else {
    const std::vector<std::string> lines = lines_of(result.err);
    ASSERT_GE(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0], "adequacy: Bad file descriptor\r\r");
    EXPECT_EQ(lines[1], "adequacy: severe (38): error during write, unit -1, file CONOUT$\r\r");
    EXPECT_EQ(file, old_content);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WithoutDevNull,
    ::testing::Values(NoDevNullCase{"error_closed", "2>&-", 0}, NoDevNullCase{"output_closed", ">&-", 38}),
    [](const ::testing::TestParamInfo<NoDevNullCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace adequacy::testing
