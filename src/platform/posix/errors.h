// errno in the Windows numbering the rest of the program reasons with.
#pragma once

#include "platform/platform.h"

namespace adequacy::platform::posix {

// Signal-safe.
SystemError from_errno(int native);

}  // namespace adequacy::platform::posix
