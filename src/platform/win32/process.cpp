#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform {

// The whole 32-bit condition code is the exit status.
void end_process(std::uint32_t status) { ExitProcess(status); }

// STATUS_CONTROL_C_EXIT: what Windows itself gives a console program ended
// by control-C.
std::uint32_t control_c_exit_status() { return 0xC000013Au; }

void wait_for_end() {
  for (;;) Sleep(INFINITE);
}

}  // namespace adequacy::platform
