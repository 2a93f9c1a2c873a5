// A test-only program: the program's own study on altered tables, to reach
// the failure paths that the built-in tables never reach. The program that
// ships takes no option; this one names the alteration in its argument.
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/startup.h"
#include "study/driver.h"

namespace {
using adequacy::study::TestSystem;

TestSystem altered = adequacy::study::test_system;

void run_altered() { adequacy::study::run_study_of(altered); }

// An access violation on a smashed stack: the routine's own return address
// is overwritten first (beside the saved frame pointer, where the frame's
// unwind rule finds it), so the walk of the fault's report meets an address
// it cannot read, as an unwinder does after a buffer overrun.
__attribute__((noinline)) void fault_on_a_smashed_stack() {
  auto** frame = static_cast<void**>(__builtin_frame_address(0));
  frame[1] = reinterpret_cast<void*>(0x10);
  volatile int* volatile nowhere = nullptr;
  *nowhere = 0;
}
}  // namespace

int main(int argc, char** argv) {
  const char* alteration = argc > 1 ? argv[1] : "";
  if (std::strcmp(alteration, "overflow") == 0) {
    // MAXGEN passes the 32-bit range while the second unit is added.
    altered.units.NUNIT(1) = 2;
    altered.units.CAP(1) = std::numeric_limits<std::int32_t>::max();
  } else if (std::strcmp(alteration, "bounds") == 0) {
    // Week 9 takes weekday profile 6, so its weekend asks for a profile 7.
    altered.load.SEASON(9) = 6;
  } else if (std::strcmp(alteration, "underflow") == 0) {
    // Without the floor the outage table stores subnormal probabilities.
    altered.TRUNCP = 0.0f;
  } else if (std::strcmp(alteration, "smashed") == 0) {
    adequacy::runtime::program_entry(fault_on_a_smashed_stack);
  } else if (std::strcmp(alteration, "none") != 0) {
    std::fprintf(stderr, "usage: altered_study overflow|bounds|underflow|smashed|none\n");
    return 64;
  }
  adequacy::runtime::program_entry(run_altered);
}
