#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"

namespace adequacy::platform {

void prepare_process() {
  // Lowest first, so each open takes the number that is missing: a closed
  // standard output then fails its first write (EBADF), and a file the
  // program opens can never become its standard output or error.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDONLY);
  }
  // A reader that has gone away, or a file that reaches the size limit, makes
  // a write fail (EPIPE, EFBIG) instead of killing the process, so the
  // failure is reported like any other.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// The exit status here is 8 bits wide: the low byte of the 32-bit code, which
// for every fatal code of this program is its message number.
void end_process(std::uint32_t status) { ::_exit(static_cast<int>(status & 0xFFu)); }

// The shell's status for a command ended by SIGINT.
std::uint32_t control_c_exit_status() { return 130; }

void wait_for_end() {
  for (;;) ::pause();
}

}  // namespace adequacy::platform
