// The tests' system-call table: the only one that can be re-pointed, linked
// only into the tests, with the library built for it (ADEQUACY_SYSCALL_SEAM).
#include "platform/posix/syscalls.h"

namespace adequacy::platform::posix {

// Set before any code runs: a signal handler may use the table at once.
constinit Syscalls sys = system_calls;

}  // namespace adequacy::platform::posix
