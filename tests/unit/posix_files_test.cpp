// Opening the load file in the POSIX backend, driven through its system-call
// table: a FIFO is written only once it is the one first opened (device and
// inode), and every call that can fail gives its error to the report.
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/syscalls.h"

namespace adequacy::platform {
namespace {

using posix::sys;
using posix::system_calls;

// What the seam does at the n-th open, counted from 1, before the open.
struct OpenStep {
  int at = 0;
  std::function<int(const char* path)> before;  // returns an errno to fail with, or 0 to go on
};
OpenStep open_step;
int opens = 0;
int failing_fstat_at = 0;  // the n-th fstat fails with EIO
int fstats = 0;
int flock_answers[2] = {0, 0};  // errno of the first and second flock, 0 to lock

int seam_open(const char* path, int flags, mode_t mode) {
  if (++opens == open_step.at && open_step.before) {
    if (const int error = open_step.before(path)) {
      errno = error;
      return -1;
    }
  }
  return system_calls.open(path, flags, mode);
}
int seam_fstat(int fd, struct stat* info) {
  if (++fstats == failing_fstat_at) {
    errno = EIO;
    return -1;
  }
  return system_calls.fstat(fd, info);
}
int flocks = 0;
int seam_flock(int fd, int operation) {
  const int answer = flocks < 2 ? flock_answers[flocks] : 0;
  ++flocks;
  if (answer != 0) {
    errno = answer;
    return -1;
  }
  return system_calls.flock(fd, operation);
}

class OpenThroughTheSeam : public ::testing::Test {
 protected:
  // Each case in a fresh directory, with the seam in place.
  void begin() {
    char pattern[] = "/tmp/adequacy-open-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory = pattern;
    path = directory + "/ZAVPU.TXT";
    opens = fstats = flocks = 0;
    open_step = {};
    failing_fstat_at = 0;
    flock_answers[0] = flock_answers[1] = 0;
    sys.open = seam_open;
    sys.fstat = seam_fstat;
    sys.flock = seam_flock;
  }
  void end() {
    sys = system_calls;
    for (const int fd : readers) ::close(fd);
    readers.clear();
    ::unlink(path.c_str());
    ::rmdir(directory.c_str());
  }
  // A reader that is there before the open and never waits for a writer.
  void add_reader() { readers.push_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK)); }

  std::string directory;
  std::string path;
  std::vector<int> readers;
};

TEST_F(OpenThroughTheSeam, AFifoIsWrittenOnlyWhenItIsTheOneFirstOpened) {
  // The opens of a FIFO: 1 for reading and writing, 2 the writer that does
  // not wait, 3 the writer that waits for a reader. Before one of them the
  // FIFO is replaced by another one on the same file system, with a reader
  // of its own: same device, another inode.
  struct Case {
    const char* name;
    int replaced_before_open;  // 0: never
    bool refused;
    int opens_made;
  } cases[] = {
      {"the same FIFO throughout", 0, false, 3},
      {"another FIFO before the writer that does not wait", 2, true, 2},
      {"another FIFO before the writer that waits", 3, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    add_reader();
    open_step.at = c.replaced_before_open;
    open_step.before = [this](const char* name) {
      ::unlink(name);
      ::mkfifo(name, 0666);
      add_reader();
      return 0;
    };
    const OpenResult opened = open_always(path.c_str(), Access::read_write);
    if (c.refused) {
      ASSERT_TRUE(opened.error.has_value());
      EXPECT_EQ(opened.error->code, error_code::sharing_violation);
    } else {
      ASSERT_FALSE(opened.error.has_value()) << opened.error->native;
      EXPECT_EQ(::fcntl(static_cast<int>(opened.handle.value), F_GETFL) & O_ACCMODE, O_WRONLY);
      ::close(static_cast<int>(opened.handle.value));
    }
    EXPECT_EQ(opens, c.opens_made);
    end();
  }
}

TEST_F(OpenThroughTheSeam, EveryFailingCallGivesItsErrorToTheReport) {
  struct Case {
    const char* name;
    bool fifo;
    int failing_open = 0;  // the n-th open fails with EACCES
    int failing_fstat = 0;
    int first_flock = 0, second_flock = 0;
    std::uint32_t code;  // 0: opened
  } cases[] = {
      {"the open itself", false, 1, 0, 0, 0, error_code::access_denied},
      {"a lock another run holds", false, 0, 0, EWOULDBLOCK, 0, error_code::sharing_violation},
      {"a lock interrupted, then taken", false, 0, 0, EINTR, 0, 0},
      {"a lock that fails otherwise", false, 0, 0, ENOLCK, 0, error_code::unmapped},
      // Unknown: locked as a file on disk would be.
      {"the file's kind cannot be told", false, 0, 1, 0, 0, 0},
      {"a FIFO's writer that does not wait", true, 2, 0, 0, 0, error_code::access_denied},
      {"a FIFO's writer that waits", true, 3, 0, 0, 0, error_code::access_denied},
      {"a FIFO writer whose file cannot be told", true, 0, 2, 0, 0, error_code::sharing_violation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
      add_reader();
    }
    open_step.at = c.failing_open;
    open_step.before = [](const char*) { return EACCES; };
    failing_fstat_at = c.failing_fstat;
    flock_answers[0] = c.first_flock;
    flock_answers[1] = c.second_flock;
    const OpenResult opened = open_always(path.c_str(), Access::read_write);
    if (c.code == 0) {
      ASSERT_FALSE(opened.error.has_value()) << opened.error->native;
      ::close(static_cast<int>(opened.handle.value));
    } else {
      ASSERT_TRUE(opened.error.has_value());
      EXPECT_EQ(opened.error->code, c.code);
    }
    end();
  }
}

}  // namespace
}  // namespace adequacy::platform
