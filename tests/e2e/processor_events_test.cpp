// Integer overflow, a subscript out of bounds and a floating underflow, each
// reached through the study on altered tables: the report, a traceback that
// starts at the faulting statement, the exit status.
#include <gtest/gtest.h>

#include "report.h"

namespace adequacy::testing {
namespace {

// Runs the altered study as a child process, with a word on its command line that picks the
// alteration, and compares the exit status, standard output and standard error with what that
// alteration must give. Two parameterized suites take their rows from tables, one for faults in
// the study's own sources and one for faults in the altered program's source; single tests cover
// the image name, a smashed stack and an unaltered run. Each test works in its own temporary
// directory. Standard error is cut into lines first, so the checks go by position: report, header,
// then frames.
struct Event {
  const char* alteration;
  int status;
  const char* report;
  const char* file;       // where the faulting statement stands
  const char* statement;  // its text
  const char* routine;    // as the traceback names it: 17 columns at the most
};
// Named in test listings by what it alters or names.
void PrintTo(const Event& value, std::ostream* out) { *out << value.alteration; }


class ProcessorEvent : public ::testing::TestWithParam<Event> {};

TEST(ProcessorEventImage, TheProgramIsNamedByItsFileNotByTheNameItsParentGaveIt) {
  const std::string directory = make_temp_directory();
  ChildOptions options;
  options.program = altered_program;
  // The program to start is given apart from argv, so argv[0] can differ from the file's name. The
  // other tests leave options.program alone and put the path in argv[0].
  options.argv = {"a name of the parent's", "bounds"};
  options.directory = directory;
  const ChildResult result = run_child(options);
  // Removed before the assertions: a failed ASSERT returns from the test at once and would leave
  // the directory behind.
  remove_tree(directory);

  EXPECT_EQ(result.exit_status, 161);
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 3u) << result.err;
  Frame first;
  ASSERT_TRUE(parse_frame(lines[2], first)) << lines[2];
  EXPECT_EQ(first.image, "altered_study");
}

TEST_P(ProcessorEvent, ReportTracebackFromTheFaultingStatementAndStatus) {
  const Event& event = GetParam();
  const std::string directory = make_temp_directory();
  ChildOptions options;
  options.argv = {altered_program, event.alteration};
  options.directory = directory;
  const ChildResult result = run_child(options);
  // Must be read before remove_tree deletes it.
  const std::string load_file = read_file(directory + "/ZAVPU.TXT");
  remove_tree(directory);

  EXPECT_EQ(result.exit_status, event.status);
  EXPECT_EQ(result.out, notice_and_rates);
  // What was written stays, and ends with a complete line.
  ASSERT_FALSE(load_file.empty());
  EXPECT_EQ(load_file.substr(load_file.size() - 2), "\r\n");

  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 4u) << result.err;
  // lines_of cuts at the LF, so a report line ending CR CR LF keeps both CRs.
  EXPECT_EQ(lines[0], std::string(event.report) + "\r\r");
  EXPECT_EQ(lines[1], traceback_header);
  EXPECT_EQ(lines[1].size(), 80u);  // 79 characters and the CR

  Frame first;
  ASSERT_TRUE(parse_frame(lines[2], first)) << lines[2];
  EXPECT_EQ(first.image, "altered_study");
  EXPECT_EQ(first.routine, event.routine);
  // The traceback shows the bare file name: for "study/load_model.cpp" rfind gives 5, and the text
  // from 6 is "load_model.cpp".
  EXPECT_EQ(first.source, std::string(event.file).substr(std::string(event.file).rfind('/') + 1));
  // The expected number is looked up in the source at run time, so edits that move the statement
  // do no harm. The text must first occur on the faulting line, since line_of stops at the first
  // match; with no match it returns "not found", which equals no line number.
  EXPECT_EQ(first.line, line_of(event.file, event.statement));
  Frame caller;
  ASSERT_TRUE(parse_frame(lines[3], caller)) << lines[3];
  EXPECT_EQ(caller.routine, "run_study_of");
  EXPECT_EQ(caller.source, "driver.cpp");

  // Then frames outside the study, each "Unknown"; at most 20 frame lines.
  std::size_t frames = 2;
  std::size_t at = 4;
  for (Frame frame; at < lines.size() && parse_frame(lines[at], frame); ++at, ++frames) {
    EXPECT_EQ(frame.routine, "Unknown") << lines[at];
    EXPECT_EQ(frame.line, "Unknown");
    EXPECT_EQ(frame.source, "Unknown");
  }
  EXPECT_LE(frames, 20u);
  // Only the underflow has a second report: the summary of the exit sequence.
  const std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());
  if (event.status == 74) {
    EXPECT_EQ(rest, std::vector<std::string>{"adequacy: info (300): 1 floating underflow traps\r\r"});
  } else {
    EXPECT_TRUE(rest.empty()) << result.err;
  }
}

// A row's alteration is both the child's argument and the test's name suffix, so it must be unique
// and made of letters, digits and underscores. Routines are written as the 17-column field cuts
// them, as in "build_outage_tabl".
INSTANTIATE_TEST_SUITE_P(
    AlteredTables, ProcessorEvent,
    ::testing::Values(
        Event{"overflow", 165, "adequacy: severe (165): Program Exception - integer overflow",
              "study/outage_table.cpp", "MAXGEN += C;", "build_outage_tabl"},
        Event{"bounds", 161, "adequacy: severe (161): Program Exception - array bounds exceeded",
              "study/load_model.cpp", "shape.HOURPK(h, p)", "run_load_model"},
        Event{"underflow", 74, "adequacy: error (74): floating underflow", "study/outage_table.cpp",
              "COPT(x) = v <", "build_outage_tabl"}),
    [](const ::testing::TestParamInfo<Event>& param_info) { return std::string(param_info.param.alteration); });

// --- Real processor faults through the guard --------------------------------

struct Trap {
  const char* alteration;
  int status;
  // Without the leading "adequacy: ", which the test adds; Event holds the whole line.
  const char* report;
  const char* statement;  // the faulting statement in the altered study
  const char* routine;
};
void PrintTo(const Trap& value, std::ostream* out) { *out << value.alteration; }

class ProcessorTrap : public ::testing::TestWithParam<Trap> {};

// These faults come before the study prints anything, so standard output must be empty, where the
// table faults above leave the notice and rates.
TEST_P(ProcessorTrap, ReportTracebackFromTheFaultingStatementAndStatus) {
#if !defined(__x86_64__) && !defined(__i386__)
  GTEST_SKIP() << "x86 traps an integer division by zero, ud2 and an underflow; most other processors do not";
#endif
  const Trap& trap = GetParam();
  const std::string directory = make_temp_directory();
  ChildOptions options;
  options.argv = {altered_program, trap.alteration};
  options.directory = directory;
  const ChildResult result = run_child(options);
  remove_tree(directory);

  EXPECT_EQ(result.exit_status, trap.status) << "signal " << result.signal;
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 3u) << result.err;
  EXPECT_EQ(lines[0], std::string("adequacy: ") + trap.report + "\r\r");
  EXPECT_EQ(lines[1], traceback_header);
  Frame first;
  ASSERT_TRUE(parse_frame(lines[2], first)) << lines[2];
  EXPECT_EQ(first.routine, trap.routine);
  EXPECT_EQ(first.source, "altered_study.cpp");
  // line_of starts from the study's source directory, so the path climbs out of it to reach the
  // tests.
  EXPECT_EQ(first.line, line_of("../tests/programs/altered_study.cpp", trap.statement));
  // The word stands in the closing line of a traceback whose walk faulted, as the smashed stack
  // test expects; here the walk must finish.
  EXPECT_EQ(result.err.find("abnormally"), std::string::npos) << result.err;
  const bool summary = trap.status == 74;
  // Compares two truth values, so it checks both ways: status 74 must end with the summary, and
  // the other rows must not.
  EXPECT_EQ(lines.back() == "adequacy: info (300): 1 floating underflow traps\r\r", summary) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    RealFaults, ProcessorTrap,
    ::testing::Values(
        Trap{"divide", 169, "severe (169): Program Exception - integer divide by zero", "numerator / zero;",
             "divide_by_zero"},
        Trap{"illegal", 170, "severe (170): Program Exception - illegal instruction", "__builtin_trap();",
             "illegal_instructi"},
        Trap{"access", 157, "severe (157): Program Exception - access violation", "*nowhere = 1;",
             "access_violation"},
        Trap{"bus", 158, "severe (158): Program Exception - datatype misalignment",
             "*static_cast<const volatile char*>(page)", "bus_error"},
        Trap{"trapped_underflow", 74, "error (74): floating underflow", "tiny * tiny;", "trapped_underflow"}),
    [](const ::testing::TestParamInfo<Trap>& param_info) { return std::string(param_info.param.alteration); });

TEST(ProcessorEventOnASmashedStack, AFaultInsideTheWalkEndsTheTracebackAndKeepsTheStatus) {
#if !defined(__x86_64__) && !defined(__aarch64__)
  GTEST_SKIP() << "the smashed return address sits beside the frame pointer on x86-64 and AArch64 only";
#endif
  // The walk of an access violation's report faults inside the handler of
  // that access violation: the report stands, the traceback ends as any walk
  // that faults does, and the status is the access violation's.
  const std::string directory = make_temp_directory();
  ChildOptions options;
  options.argv = {altered_program, "smashed"};
  options.directory = directory;
  const ChildResult result = run_child(options);
  remove_tree(directory);
  EXPECT_EQ(result.exit_status, 157) << "signal " << result.signal;
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 3u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: severe (157): Program Exception - access violation\r\r");
  EXPECT_EQ(lines[1], traceback_header);
  Frame frame;
  // Leaves out the last two lines: of 6 lines, 2 and 3 must parse, 5 is the closing line checked
  // below, and 4 may have any form. With 3 lines nothing is parsed.
  for (std::size_t i = 2; i + 2 < lines.size(); ++i) EXPECT_TRUE(parse_frame(lines[i], frame)) << lines[i];
  EXPECT_EQ(lines.back(), "Stack trace terminated abnormally.\r");
}

// The control for the tests above: the same program with nothing altered must give a full run, so
// their failures come from the alterations.
TEST(ProcessorEventFree, TheUnalteredStudyRunsCleanUnderTheSameProgram) {
  const std::string directory = make_temp_directory();
  ChildOptions options;
  options.argv = {altered_program, "none"};
  options.directory = directory;
  const ChildResult result = run_child(options);
  // A complete file is 8736 lines of 22 bytes and 253344 of 12: 192192 + 3040128 = 3232320.
  EXPECT_EQ(read_file(directory + "/ZAVPU.TXT").size(), load_file_size);
  remove_tree(directory);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, complete_report);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace adequacy::testing
