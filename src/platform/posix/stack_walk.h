// The stack walk within the POSIX backend: a fault during a walk (its stack
// ran out) ends the walk, not the report.
#pragma once

namespace adequacy::platform::posix {

// From a fault handler, on the alternate stack: when a walk was under way,
// leaves it as a failed walk; otherwise returns.
void leave_walk_if_walking();

}  // namespace adequacy::platform::posix
