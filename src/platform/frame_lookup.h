// The frames of one code address, from the program's debug information as
// GCC's libbacktrace reads it (both backends): each inlined call is a frame
// of its own, and an address the debug information does not cover is a
// frame all the same, without routine or line.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct backtrace_state;

namespace adequacy::platform {

// Visits the frames of `pc` in image `image`; `state` may be null (nothing
// to read), and `lookup_pc` is where the debug information has the call.
// Returns false when `visit` asked to stop.
bool visit_frames_of(backtrace_state* state, std::uintptr_t pc, std::uintptr_t lookup_pc, const char* image,
                     FrameVisitor visit, void* context);

}  // namespace adequacy::platform
