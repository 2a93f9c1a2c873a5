// Tracebacks: every active routine of the study is a frame, whichever report
// line fails, and the frames are listed even where the debug information
// cannot be read (no descriptor left, little memory) or found without /proc.
#include <gtest/gtest.h>
#include <atomic>
#include <signal.h>
#include <poll.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/fanotify.h>
#include <thread>
#include <unistd.h>

#include "report.h"

namespace adequacy::testing {
namespace {

// The frames of the study's own routines, innermost first.
std::vector<Frame> study_frames(const std::string& err) {
  std::vector<Frame> frames;
  for (const std::string& line : lines_of(err)) {
    Frame frame;
    if (parse_frame(line, frame) && frame.routine != "Unknown") frames.push_back(frame);
  }
  return frames;
}

struct FailingLine {
  const char* name;
  const char* routine;    // the report routine whose line fails
  const char* statement;  // its call in driver.cpp
};
void PrintTo(const FailingLine& value, std::ostream* out) { *out << value.name; }

// A table of cases, each run in a directory of its own.
template <class Case>
class InDirectory : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { directory = make_temp_directory(); }
  void TearDown() override { remove_tree(directory); }
  std::string directory;
};

using ReportLineFailure = InDirectory<FailingLine>;

TEST_P(ReportLineFailure, EveryRoutineOnTheWayIsAFrame) {
  const FailingLine& c = GetParam();
  ChildOptions o;
  o.argv = {program};
  o.directory = directory;
  const std::string name = c.name;
  if (name == "notice") {
    o.output = StandardOutput::device_full;
  } else if (name == "rates") {
    // Room for the notice's 37 bytes only.
    o.output = StandardOutput::file;
    o.output_file = directory + "/report.txt";
    o.file_size_limit = 37;
  } else {
    // The reader goes away once the rates are in; the next line is LOLE.
    o.marker = notice_and_rates;
    o.close_output_at_marker = true;
  }
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 38);
  const std::vector<Frame> frames = study_frames(result.err);
  ASSERT_EQ(frames.size(), 3u) << result.err;
  EXPECT_EQ(frames[0].routine, c.routine);
  EXPECT_EQ(frames[0].source, "report.cpp");
  EXPECT_EQ(frames[1].routine, "run_study_of");
  EXPECT_EQ(frames[1].line, line_of("study/driver.cpp", c.statement));
  EXPECT_EQ(frames[2].routine, "run_study");
  EXPECT_EQ(frames[2].line, line_of("study/driver.cpp", "run_study_of(test_system)"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReportLineFailure,
    ::testing::Values(FailingLine{"notice", "print_notice", "print_notice();"},
                      FailingLine{"rates", "print_forced_outa", "print_forced_outage_rates(FOR);"},
                      FailingLine{"results", "print_results", "print_results(indices, MAXGEN, COPT);"}),
    [](const ::testing::TestParamInfo<FailingLine>& param_info) { return std::string(param_info.param.name); });

// A load-file record that cannot be written: the model's frame is at the line
// of its write, year 1's or a later year's, whose path is compiled into the
// model's loop.
struct FailingRecord {
  const char* name;
  long file_size_limit;   // bytes the load file may take
  const char* statement;  // the write in load_model.cpp
};
void PrintTo(const FailingRecord& value, std::ostream* out) { *out << value.name; }

using LoadFileWriteFailure = InDirectory<FailingRecord>;

TEST_P(LoadFileWriteFailure, TheModelIsAFrameAtTheLineOfItsWrite) {
  const FailingRecord& c = GetParam();
  ChildOptions o;
  o.argv = {program};
  o.directory = directory;
  o.file_size_limit = c.file_size_limit;
  const ChildResult result = run_child(o);
  EXPECT_EQ(result.exit_status, 38);
  EXPECT_NE(result.err.find("severe (38): error during write, unit 5"), std::string::npos) << result.err;
  const std::vector<Frame> frames = study_frames(result.err);
  ASSERT_EQ(frames.size(), 3u) << result.err;
  EXPECT_EQ(frames[0].routine, "run_load_model");
  EXPECT_EQ(frames[0].line, line_of("study/load_model.cpp", c.statement));
  EXPECT_EQ(frames[0].source, "load_model.cpp");
  EXPECT_EQ(frames[1].routine, "run_study_of");
  EXPECT_EQ(frames[1].line, line_of("study/driver.cpp", "run_load_model(system.load, load_file, LOAD);"));
  EXPECT_EQ(frames[2].routine, "run_study");
}

// Year 1's records are 22 bytes, 8736 of them; the later years' 12.
INSTANTIATE_TEST_SUITE_P(
    Records, LoadFileWriteFailure,
    ::testing::Values(FailingRecord{"year_1", 22 * 100, "records.write_two_value(per_unit, megawatts);"},
                      FailingRecord{"year_2", 22 * 8736 + 12 * 100, "file->write_one_value(per_unit);"}),
    [](const ::testing::TestParamInfo<FailingRecord>& param_info) { return std::string(param_info.param.name); });

// The address space the altered study has mapped once it prints its notice:
// its program, libraries and tables, before any debug information is read.
// A dynamic and a static build differ by megabytes.
long address_space_at_start() {
  const std::string directory = make_temp_directory();
  long kib = -1;
  ChildOptions o;
  o.argv = {altered_program, "none"};
  o.directory = directory;
  o.marker = "SEE ZAV PU";
  o.at_marker = [&](int pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("VmSize:");
    if (at != std::string::npos) kib = std::stol(status.substr(at + 7));
    ::kill(pid, SIGKILL);
  };
  run_child(o);
  remove_tree(directory);
  return kib;
}

struct Environment {
  const char* name;
  bool lines_readable;  // the debug information can still be read
};
void PrintTo(const Environment& value, std::ostream* out) { *out << value.name; }

class DegradedEnvironment : public ::testing::TestWithParam<Environment> {};

TEST_P(DegradedEnvironment, TheFramesAreListedAllTheSame) {
  const Environment& c = GetParam();
  const std::string name = c.name;
  if (name == "without_proc") {
    const std::string why = private_mounts_unavailable();
    if (!why.empty()) GTEST_SKIP() << "hiding /proc: " << why;
  }
#if defined(ADEQUACY_SANITIZED)
  GTEST_SKIP() << "a sanitizer's run-time needs descriptors, memory and /proc of its own";
#endif
  const std::string directory = make_temp_directory();
  ChildOptions o;
  o.argv = {altered_program, "overflow"};
  o.directory = directory;
  if (name == "four_descriptors") o.open_files_limit = 4;  // 0, 1, 2 and the load file
  // Room to start, none to read the debug information (over half a
  // megabyte of it, mapped and indexed).
  if (name == "little_memory") {
    const long start_kib = address_space_at_start();
    ASSERT_GT(start_kib, 0);
    o.address_space_limit = (start_kib + 256) * 1024;
  }
  if (name == "without_proc") o.without_proc = true;
  const ChildResult result = run_child(o);
  remove_tree(directory);

  EXPECT_EQ(result.exit_status, 165) << result.err;
  const std::vector<std::string> lines = lines_of(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_EQ(lines[0], "adequacy: severe (165): Program Exception - integer overflow\r\r");
  EXPECT_EQ(lines[1], traceback_header);
  std::size_t frames = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    Frame frame;
    ASSERT_TRUE(parse_frame(lines[i], frame)) << lines[i];
    ++frames;
  }
  // From the faulting frame out to the process entry, and no abnormal end.
  EXPECT_GE(frames, 4u) << result.err;
  EXPECT_EQ(result.err.find("terminated abnormally"), std::string::npos);
  const std::vector<Frame> own = study_frames(result.err);
  if (c.lines_readable) {
    ASSERT_FALSE(own.empty()) << result.err;
    EXPECT_EQ(own[0].routine, "build_outage_tabl");
    EXPECT_EQ(own[0].line, line_of("study/outage_table.cpp", "MAXGEN += C;"));
  } else {
    EXPECT_TRUE(own.empty()) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, DegradedEnvironment,
                         ::testing::Values(Environment{"four_descriptors", false},
                                           Environment{"little_memory", false},
                                           Environment{"without_proc", true}),
                         [](const ::testing::TestParamInfo<Environment>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace adequacy::testing

namespace adequacy::testing {
namespace {

// A failed write's traceback, in a run whose address space is small
// (`ulimit -v`) or not: every frame out to the process entry is listed, a
// frame of the C library by the library's own name, and where memory runs
// short the frames are listed all the same, as Unknown, and the walk ends
// normally.
TEST(TracebackFrames, ReachTheEntryShortOfMemoryToo) {
#if defined(ADEQUACY_SANITIZED)
  GTEST_SKIP() << "a sanitizer's run-time needs memory of its own";
#endif
  for (const long limit : {-1L, 8L << 20}) {
    SCOPED_TRACE(limit < 0 ? "no limit" : "8 MiB of address space");
    const std::string directory = make_temp_directory();
    ASSERT_EQ(::symlink("/dev/full", (directory + "/ZAVPU.TXT").c_str()), 0);
    ChildOptions o;
    o.argv = {program};
    o.directory = directory;
    o.address_space_limit = limit;
    const ChildResult result = run_child(o);
    remove_tree(directory);

    EXPECT_EQ(result.exit_status, 38) << result.err;
    const std::vector<std::string> lines = lines_of(result.err);
    ASSERT_GE(lines.size(), 3u) << result.err;
    EXPECT_EQ(lines[1].rfind("adequacy: severe (38): error during write, unit 5, file ", 0), 0u) << result.err;
    EXPECT_EQ(lines[2], traceback_header);
    std::size_t frames = 0;
    bool c_library = false;
    for (std::size_t i = 3; i < lines.size(); ++i) {
      Frame frame;
      ASSERT_TRUE(parse_frame(lines[i], frame)) << lines[i];
      ++frames;
      c_library = c_library || frame.image == "libc.so.6";
    }
    EXPECT_GE(frames, 4u) << result.err;
    EXPECT_TRUE(c_library) << "no frame named by the C library's own file\n" << result.err;
    EXPECT_EQ(result.err.find("terminated abnormally"), std::string::npos) << result.err;
  }
}

TEST(TracebackOrder, TheReportLineIsOutBeforeTheWalkBegins) {
  // A run killed while it walks the stack of its report (a user's kill -9, an
  // out-of-memory kill) still leaves the report line. The walk has begun
  // when the program's file is opened a second time, after its exec: the
  // debug information is read at the first lookup. A permission event holds
  // that open until it is answered, and the run is killed while it waits.
  const std::string directory = make_temp_directory();
  const std::string copy = reachable_copy(altered_program, directory);
  const int watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (watch < 0) {
    remove_tree(directory);
    GTEST_SKIP() << "no fanotify permission events here (they need root): " << std::strerror(errno);
  }
  ASSERT_EQ(::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, copy.c_str()), 0) << std::strerror(errno);
  std::atomic<int> child{0};
  std::atomic<bool> over{false};
  std::atomic<bool> killed_in_the_walk{false};
  std::thread killer([&] {
    int opens = 0;
    alignas(fanotify_event_metadata) char events[4096];
    while (!killed_in_the_walk) {
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 50) == 0) {
        if (over) return;  // the program never walked
        continue;
      }
      const ssize_t n = ::read(watch, events, sizeof events);
      if (n <= 0) continue;
      auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
      for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        // Opens of the file before the run's own (the exec's) are let through.
        while (child == 0) std::this_thread::yield();
        if (event->pid == child && ++opens == 2) {
          ::kill(child, SIGKILL);
          killed_in_the_walk = true;
        }
        const fanotify_response answer{event->fd, FAN_ALLOW};
        (void)!::write(watch, &answer, sizeof answer);
        if (event->fd >= 0) ::close(event->fd);
      }
    }
  });
  ChildOptions o;
  o.argv = {copy, "bounds"};
  o.directory = directory;
  o.while_stalled = [&](int pid) { child = pid; };
  const ChildResult result = run_child(o);
  over = true;
  killer.join();
  ::close(watch);
  remove_tree(directory);

  EXPECT_TRUE(killed_in_the_walk) << "the walk never opened the program's file";
  EXPECT_EQ(result.signal, SIGKILL) << "exit status " << result.exit_status;
  EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
            "adequacy: severe (161): Program Exception - array bounds exceeded\r\r\n");
}

}  // namespace
}  // namespace adequacy::testing
