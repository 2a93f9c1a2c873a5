#include "platform/posix/syscalls.h"

#include <sys/file.h>
#include <unistd.h>

namespace adequacy::platform::posix {

namespace {
// open and fcntl take their last argument as `...`: fixed forms here.
int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int get_status_flags(int fd) { return ::fcntl(fd, F_GETFL); }

constexpr Syscalls the_system() {
  return {::write, ::pread,     ::pwrite, open_file, ::close, ::fstat, ::lseek, ::ftruncate, ::flock, get_status_flags,
          ::poll,  ::sigprocmask};
}
}  // namespace

// Both set before any code runs: a signal handler may use the table at once.
constinit const Syscalls system_calls = the_system();
constinit Syscalls sys = the_system();

}  // namespace adequacy::platform::posix
