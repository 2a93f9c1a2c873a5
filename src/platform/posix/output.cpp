#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/errors.h"

namespace adequacy::platform {

namespace {
int fd_of(Handle handle) { return static_cast<int>(handle.value); }

// A write that took only part of a line: learn why from the system by
// offering the rest once more, then take back what the line left behind.
SystemError fail_short_write(int fd, std::size_t written, const char* rest, std::size_t rest_size) {
  const ssize_t probe = ::write(fd, rest, rest_size);
  const int reason = probe < 0 ? errno : EIO;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end >= 0) {
    const off_t taken_back = static_cast<off_t>(written) + (probe > 0 ? probe : 0);
    if (::ftruncate(fd, end - taken_back) == 0) ::lseek(fd, end - taken_back, SEEK_SET);
  }
  return posix::from_errno(reason);
}
}  // namespace

Handle standard_output() { return Handle{STDOUT_FILENO}; }

bool is_disk_file(Handle handle) {
  struct stat info {};
  return ::fstat(fd_of(handle), &info) == 0 && S_ISREG(info.st_mode);
}

Status write_once(Handle handle, const char* bytes, std::size_t size) {
  const int fd = fd_of(handle);
  for (;;) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written == static_cast<ssize_t>(size)) return std::nullopt;
    if (written < 0) {
      if (errno == EINTR) continue;
      return posix::from_errno(errno);
    }
    const auto taken = static_cast<std::size_t>(written);
    return fail_short_write(fd, taken, bytes + taken, size - taken);
  }
}

Status set_end_of_file(Handle handle) {
  const int fd = fd_of(handle);
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(fd, position) != 0) return posix::from_errno(errno);
  return std::nullopt;
}

Status close(Handle handle) {
  if (::close(fd_of(handle)) != 0 && errno != EINTR) return posix::from_errno(errno);
  return std::nullopt;
}

void write_standard_error(const char* bytes, std::size_t size) {
  while (::write(STDERR_FILENO, bytes, size) < 0 && errno == EINTR) {
  }
}

}  // namespace adequacy::platform
