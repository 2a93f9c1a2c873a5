// The stack walk within the POSIX backend: where a complete walk ends, and a
// fault during a walk (its stack ran out) ends the walk, not the report.
#pragma once

namespace adequacy::platform::posix {

// Notes where a walk from here ends, from a routine that stays active for
// the whole run: any later walk that gets there has gone all the way out.
void note_outermost_frame();

// Signal-safe. From a fault handler, on the alternate stack: when a walk was under way,
// leaves it as a failed walk; otherwise returns.
void leave_walk_if_walking();

}  // namespace adequacy::platform::posix
