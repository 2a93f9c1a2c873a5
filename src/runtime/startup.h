// The process entry: the floating-point mode, the console-event handler and
// the guard around the study, then the study itself.
#pragma once

namespace adequacy::runtime {

using StudyRoutine = void (*)();

[[noreturn]] void program_entry(StudyRoutine study);

// The study's first step: underflow traps, the other exceptions stay masked.
void install_floating_point_policy();

}  // namespace adequacy::runtime
