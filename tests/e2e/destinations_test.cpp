// Wherever a Unix user sends the load file or the report: a device, a FIFO
// with a reader, the program's own standard output through /dev/stdout, a log
// opened for appending on a full disk, a directory whose ancestors the user
// cannot search. Every record arrives, or, where a line fails, what the
// destination held before stays byte for byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "report.h"
#include "run_directory.h"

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

enum class LoadFileIs { link_to, fifo_with_reader };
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
  std::string received;
  std::thread reader;
  if (c.load_file == LoadFileIs::link_to) {
    ASSERT_EQ(::symlink(c.target, path().c_str()), 0);
  } else {
    ASSERT_EQ(::mkfifo(path().c_str(), 0666), 0);
    reader = std::thread([&] { received = read_file(path()); });
  }
  ChildOptions o = options();
  o.output = c.output;
  o.controlling_terminal = c.output == StandardOutput::terminal;
  const ChildResult result = run_child(o);
  if (reader.joinable()) {
    // A program that never opened the FIFO leaves the reader waiting for a
    // writer: this one lets it go.
    const int writer = ::open(path().c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    reader.join();
  }

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  if (c.records_on_standard_output) {
    // The notice and the rates come before the first record.
    EXPECT_TRUE(result.out == notice_and_rates + complete_load_file() + complete_report.substr(notice_and_rates.size()))
        << result.out.size() << " bytes on standard output";
  } else {
    EXPECT_EQ(result.out, complete_report);
  }
  if (c.load_file == LoadFileIs::fifo_with_reader) {
    EXPECT_TRUE(received == complete_load_file()) << received.size() << " bytes through the FIFO";
  } else {
    // Still the user's link, to the same device.
    char target[256] = {};
    ASSERT_GT(::readlink(path().c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, c.target);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LoadFileDevice,
    ::testing::Values(DeviceCase{"dev_null", LoadFileIs::link_to, "/dev/null", false},
                      DeviceCase{"dev_zero", LoadFileIs::link_to, "/dev/zero", false},
                      DeviceCase{"fifo_with_a_reader", LoadFileIs::fifo_with_reader, "", false},
                      DeviceCase{"dev_stdout_on_a_pipe", LoadFileIs::link_to, "/dev/stdout", true},
                      DeviceCase{"dev_tty", LoadFileIs::link_to, "/dev/tty", true, StandardOutput::terminal}),
    [](const ::testing::TestParamInfo<DeviceCase>& param_info) { return std::string(param_info.param.name); });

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

TEST_F(Destination, AppendedReportOnAFullDiskLeavesTheLogAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  // "adequacy >> log" where the log's file system has room for a part of the
  // first line only: a tmpfs of one page, 4070 bytes used, in a mount
  // namespace of its own. The 37-byte notice crosses into a page that cannot
  // be had.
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
  EXPECT_TRUE(after == log) << after.size() << " bytes, the last: " << after.substr(log.size() - 8);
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
