// Where the processor faulted, from the guard's exception handler to the
// stack walk of its report.
#pragma once

#include <windows.h>

#include <cstdint>

namespace adequacy::platform::win32 {

// The faulting instruction, 0 before any fault. In a walk its frame is that
// instruction itself, not a return address past a call: it is looked up
// where it is, not one byte before, which may lie in the routine before it
// when the fault is a routine's first instruction.
inline std::uintptr_t faulting_pc = 0;

// The fault's own context while its report is made, or null: on 32 bits the
// walk starts from its registers, since the frame-pointer chain seen from
// the handler does not pass through the faulting routine.
inline const CONTEXT* faulting_context = nullptr;

}  // namespace adequacy::platform::win32
