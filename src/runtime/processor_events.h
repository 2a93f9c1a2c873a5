// The events raised by the program's own checks and by the processor. Each
// reports with a traceback from the faulting statement and ends the run,
// except an underflow, which leaves the study (the guard then ends the run).
#pragma once

#include <cstdint>

#include "platform/compiler.h"
#include "platform/platform.h"

namespace adequacy::runtime {

ADEQUACY_NO_MERGE [[noreturn]] void raise_integer_overflow();
ADEQUACY_NO_MERGE [[noreturn]] void raise_bounds_exceeded();
// An underflow found by the study's own check: the same report as the
// trap, then the study is left.
ADEQUACY_NO_MERGE [[noreturn]] void raise_floating_underflow();

// True once the study's policy is installed: from then on the statements
// that can underflow check for it.
namespace detail {
extern bool underflow_checked_by_program;
}
inline bool underflow_checked_by_program() { return detail::underflow_checked_by_program; }

// The guard's handler; returns only for an underflow.
void on_processor_exception(platform::ProcessorExceptionKind kind);

// Floating-point traps taken so far, and the exit status the last one chose.
// Signal-safe (lock-free atomics).
std::int32_t underflow_count();
std::uint32_t saved_exit_status();

}  // namespace adequacy::runtime
