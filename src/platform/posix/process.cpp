#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/console_events.h"
#include "platform/posix/locale.h"

namespace adequacy::platform {

namespace {
CharacterSet characters = CharacterSet::ascii();

// Something that can be opened but never written: /dev/null read-only, or,
// where there is no /dev/null (an empty /dev in a container), the root
// directory.
void open_unwritable() {
  if (::open("/dev/null", O_RDONLY) < 0) ::open("/", O_RDONLY | O_DIRECTORY);
}
}  // namespace

void prepare_process() {
  // The user's locale decides only how outside text is shown: read once,
  // then the program goes back to the C locale for everything else.
  characters = posix::character_set_of_locale("");
  // Lowest first, so each open takes the number that is missing: a closed
  // standard output then fails its first write (EBADF), and a file the
  // program opens can never become its standard output or error.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) open_unwritable();
  }
  // A reader that has gone away, or a file that reaches the size limit, makes
  // a write fail (EPIPE, EFBIG) instead of killing the process, so the
  // failure is reported like any other.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

const CharacterSet& character_set() { return characters; }

// Every event comes as a signal on the one thread that computes.
std::uintptr_t current_thread() { return 1; }

// The exit status here is 8 bits wide: the low byte of the 32-bit code, which
// for every fatal code of this program is its message number.
void end_process(std::uint32_t status) { ::_exit(static_cast<int>(status & 0xFFu)); }

// By SIGINT itself: a shell, make or xargs running the program then stops
// as it does for any command cut off by control-C (and shows 130).
void end_process_by_control_c() { posix::end_by_default_action(SIGINT); }

void wait_for_end() {
  for (;;) ::pause();
}

}  // namespace adequacy::platform
