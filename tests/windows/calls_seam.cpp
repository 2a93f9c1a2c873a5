// The tests' table of Windows calls: the only one that can be re-pointed,
// linked only into the Windows tests, with the library built for it
// (ADEQUACY_SYSCALL_SEAM).
#include "platform/win32/calls.h"

namespace adequacy::platform::win32 {

constinit Calls sys = system_calls;

}  // namespace adequacy::platform::win32
