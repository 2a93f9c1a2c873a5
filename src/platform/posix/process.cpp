#include <unistd.h>

#include "platform/platform.h"

namespace adequacy::platform {

// The exit status here is 8 bits wide: the low byte of the 32-bit code, which
// for every fatal code of this program is its message number.
void end_process(std::uint32_t status) { ::_exit(static_cast<int>(status & 0xFFu)); }

// The shell's status for a command ended by SIGINT.
std::uint32_t control_c_exit_status() { return 130; }

void wait_for_end() {
  for (;;) ::pause();
}

}  // namespace adequacy::platform
