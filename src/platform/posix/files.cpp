#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/console_events.h"
#include "platform/posix/errors.h"
#include "platform/posix/syscalls.h"

namespace adequacy::platform {

std::size_t full_path(const char* name, char* out) {
  char directory[max_path + 2];
  if (::getcwd(directory, sizeof directory) == nullptr) return 0;
  const std::size_t dir_length = std::strlen(directory);
  const std::size_t name_length = std::strlen(name);
  const bool at_root = dir_length == 1;  // "/" needs no second separator
  const std::size_t length = dir_length + (at_root ? 0 : 1) + name_length;
  if (length > max_path) return 0;
  std::memcpy(out, directory, dir_length);
  std::size_t at = dir_length;
  if (!at_root) out[at++] = '/';
  std::memcpy(out + at, name, name_length + 1);
  return length;
}

namespace {
using posix::sys;

// Standard output or error writing to the file that was just opened: the
// program's own report would mix with the records. Windows refuses the open
// in this case (its sharing rules see the other writer); so does this.
bool written_by_standard_stream(int fd) {
  struct stat file {};
  if (sys.fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return false;
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat other {};
    const int flags = sys.get_status_flags(stream);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY || sys.fstat(stream, &other) != 0) continue;
    if (other.st_dev == file.st_dev && other.st_ino == file.st_ino) return true;
  }
  return false;
}
}  // namespace

namespace {
// An open that waits (a FIFO's, for its reader) and is interrupted serves
// the event that interrupted it, then waits on.
int open_retried(const char* path, int flags) {
  int fd;
  while ((fd = posix::sys.open(path, flags, 0666)) < 0 && errno == EINTR) posix::serve_if_noted();
  return fd;
}

bool same_file(int fd, const struct stat& opened) {
  struct stat now {};
  return posix::sys.fstat(fd, &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
}

// A FIFO is written as `cat > fifo` writes it: opened for writing only, so
// that a reader that leaves makes the next write fail (EPIPE) instead of the
// program, its own reader, waiting for good on a full pipe. That open waits
// for a reader, whether it came before the program or comes later; a signal
// ends the wait as it ends the run. The first descriptor, opened for reading
// and writing, must not count as that reader, yet a reader that came first
// must never find the FIFO without a writer (it would read its end at once):
// a writer that does not wait is opened while the first descriptor still
// reads, the first is closed, and then the waiting open is made. Each must be
// the FIFO first opened: otherwise someone is changing the file, a sharing
// conflict.
int reopen_fifo_for_writing(const char* path, int fd, const struct stat& opened) {
  const int bridge = open_retried(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  int reason = errno;
  posix::sys.close(fd);
  if (bridge < 0) {
    errno = reason;
    return -1;
  }
  int writer = -1;
  if (same_file(bridge, opened)) {
    writer = open_retried(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    reason = errno;
    if (writer >= 0 && !same_file(writer, opened)) {
      posix::sys.close(writer);
      writer = -1;
      reason = EWOULDBLOCK;
    }
  } else {
    reason = EWOULDBLOCK;
  }
  posix::sys.close(bridge);
  errno = reason;
  return writer;
}
}  // namespace

OpenResult open_always(const char* path, Access access) {
  // A terminal as the load file never becomes the controlling terminal of a
  // run started without one (setsid, a service): its hang-up would end the
  // run as a closed window. Reading alone never waits for a FIFO's writer:
  // such a load file only fails its first write.
  const int flags =
      (access == Access::read_write ? O_RDWR : O_RDONLY | O_NONBLOCK) | O_CREAT | O_CLOEXEC | O_NOCTTY;
  int fd = open_retried(path, flags);
  if (fd < 0) return {Handle{-1}, posix::from_errno(errno)};
  // Writers exclude every other opener; a reader excludes writers. A conflict
  // comes back as EWOULDBLOCK, a sharing violation. Only a file on disk has
  // content to keep apart: a lock on a device (ZAVPU.TXT a link to
  // /dev/null) would hold for every program on the machine, and refuse
  // another user's unrelated run.
  struct stat opened {};
  const bool known = posix::sys.fstat(fd, &opened) == 0;
  if (known && S_ISFIFO(opened.st_mode) && access == Access::read_write) {
    fd = reopen_fifo_for_writing(path, fd, opened);
    if (fd < 0) return {Handle{-1}, posix::from_errno(errno)};
    return {Handle{fd}, std::nullopt};
  }
  int locked = 0;
  if (!known || S_ISREG(opened.st_mode)) {
    const int lock = (access == Access::read_write ? LOCK_EX : LOCK_SH) | LOCK_NB;
    do {
      locked = posix::sys.flock(fd, lock);
    } while (locked != 0 && errno == EINTR);
  }
  if (locked == 0 && written_by_standard_stream(fd)) {
    locked = -1;
    errno = EWOULDBLOCK;
  }
  if (locked != 0) {
    const int reason = errno;
    posix::sys.close(fd);
    return {Handle{-1}, posix::from_errno(reason)};
  }
  return {Handle{fd}, std::nullopt};
}

}  // namespace adequacy::platform
