// The study routine: the whole run in its fixed order, then the normal end.
#pragma once

#include "study/tables.h"

namespace adequacy::study {

// The program's study: the built-in test system.
void run_study();
// The same run on other tables (tests of the failure paths).
[[noreturn]] void run_study_of(const TestSystem& system);

}  // namespace adequacy::study
