// Which processor event an exception record and its context name, for the
// guard: the floating-point status the fault reports decides an SSE trap,
// which every Windows gives as one status for all its kinds.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform::win32 {

// False for an exception that is no processor event of the study's.
bool classify_exception(const EXCEPTION_RECORD& record, const CONTEXT& context, ProcessorExceptionKind& kind);

}  // namespace adequacy::platform::win32
