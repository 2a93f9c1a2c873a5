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

#include <cstring>

#include "platform/platform.h"
#include "platform/posix/syscalls.h"
#include "textout/loadfile.h"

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

// The load file's open failing with each error the system may give: the
// report and status of each, and the read-only retry where the error says
// the file may be read (its first record is then refused).
using LoadFileOpenDeathTest = OpenThroughTheSeam;

int failing_opens = 0;  // the first opens that fail
int failing_errno = 0;
int opens_failing_first(const char* path, int flags, mode_t mode) {
  if (++opens <= failing_opens) {
    errno = failing_errno;
    return -1;
  }
  return system_calls.open(path, flags, mode);
}

TEST_F(LoadFileOpenDeathTest, EachErrorOfTheOpenHasItsReport) {
  // Run in the case's own folder, from "/" (the report names "/ZAVPU.TXT"),
  // or from a folder whose path, or the file's path in it, is too long for
  // a report (it names the file as it opened it).
  enum class Folder { own, root, too_deep, too_deep_for_the_name };
  struct Case {
    int error;
    int opens;  // how many opens fail: the second is the read-only retry
    int status;
    const char* report;
    Folder folder = Folder::own;
  } cases[] = {
      {ENOENT, 1, 29, "severe \\(29\\): file not found, unit 5, file /.*ZAVPU.TXT"},
      {ENOENT, 1, 29, "file not found, unit 5, file /ZAVPU.TXT\r", Folder::root},
      {ENOENT, 1, 29, "file not found, unit 5, file ZAVPU.TXT\r", Folder::too_deep},
      {ENOENT, 1, 29, "file not found, unit 5, file ZAVPU.TXT\r", Folder::too_deep_for_the_name},
      {ENOTDIR, 1, 29, "severe \\(29\\): file not found"},
      // Too many open files has a code of its own, with no text of the
      // system's before the report.
      {EMFILE, 1, 30, "^adequacy: severe \\(30\\): open failure, unit 5"},
      {ENFILE, 1, 30, "^adequacy: severe \\(30\\): open failure, unit 5"},
      {EPERM, 2, 9, "severe \\(9\\): permission to access file denied, unit 5"},
      {EISDIR, 2, 9, "severe \\(9\\): permission to access file denied"},
      {EACCES, 1, 47, "severe \\(47\\): write to READONLY file, unit 5"},
      {EROFS, 1, 47, "severe \\(47\\): write to READONLY file, unit 5"},
      {EROFS, 2, 9, "severe \\(9\\): permission to access file denied"},
      {EEXIST, 1, 10, "severe \\(10\\): cannot overwrite existing file, unit 5"},
      {ELOOP, 1, 43, "severe \\(43\\): file name specification error, unit 5"},
      {ENAMETOOLONG, 1, 43, "severe \\(43\\): file name specification error"},
      // Any other: the system's own text first, then an open failure.
      {EIO, 1, 30, "adequacy: Input/output error\r\r\nadequacy: severe \\(30\\): open failure, unit 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.error)) + ", " + std::to_string(c.opens) + " opens failing");
    begin();
    std::string folder = c.folder == Folder::root ? "/" : directory;
    while (c.folder == Folder::too_deep && folder.size() <= max_path) {
      folder += "/" + std::string(60, 'd');
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    if (c.folder == Folder::too_deep_for_the_name) {
      // The folder's path fits, 5 short of the limit; "/ZAVPU.TXT" after it does not.
      while (folder.size() + 61 < max_path - 5) {
        folder += "/" + std::string(60, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
      }
      folder += "/" + std::string(max_path - 5 - folder.size() - 1, 'e');
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
      ASSERT_EQ(folder.size(), max_path - 5);
    }
    sys.open = opens_failing_first;
    opens = 0;
    failing_opens = c.opens;
    failing_errno = c.error;
    EXPECT_EXIT(
        {
          if (::chdir(folder.c_str()) != 0) ::_exit(99);
          textout::load_file().connect();
          textout::load_file().write_two_value(0.5f, 1425.0f);
          ::_exit(0);
        },
        ::testing::ExitedWithCode(c.status), c.report);
    const bool deep = c.folder == Folder::too_deep || c.folder == Folder::too_deep_for_the_name;
    for (; deep && folder.size() > directory.size(); folder.erase(folder.rfind('/'))) {
      ::rmdir(folder.c_str());
    }
    end();
  }
}

}  // namespace
}  // namespace adequacy::platform
