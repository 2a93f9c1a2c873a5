// A test-only program: the program's own study on altered tables, to reach
// the failure paths that the built-in tables never reach. The program that
// ships takes no option; this one names the alteration in its argument.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "runtime/ending.h"
#include "runtime/startup.h"
#if __has_include(<sys/mman.h>)
#include "../support/dispositions.h"
#endif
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

// Real processor faults, each raised by one statement of a routine of the
// study's own namespace, so that the traceback names it. Where the processor
// does not trap one (an integer division by zero on ARM, an underflow on
// most ARM and RISC-V cores) the routine returns and the run ends normally;
// the tests run them where the processor traps.
namespace adequacy::study {
volatile int zero = 0;
volatile int numerator = 7;
volatile double tiny = 1e-300;

__attribute__((noinline)) void divide_by_zero() {
  volatile int quotient = numerator / zero;
  (void)quotient;
}

__attribute__((noinline)) void illegal_instruction() {
  __builtin_trap();  // ud2 on x86, an undefined instruction on most others
}

__attribute__((noinline)) void access_violation() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// The study's floating-point policy, then a product below the smallest
// normal double that no statement's own check looks at.
__attribute__((noinline)) void trapped_underflow() {
  runtime::install_floating_point_policy();
  volatile double product = tiny * tiny;
  (void)product;
}

#if __has_include(<sys/mman.h>)
// The dispositions the program's start-up leaves, and those after the
// ending's claim.
void dispositions() {
  print_dispositions("started");
  runtime::claim_ending();
  print_dispositions("claimed");
}

// A page of a file that is cut short after it was mapped: reading it is a
// bus error (no such fault on Windows, which refuses to cut a mapped file).
__attribute__((noinline)) void bus_error() {
  FILE* file = std::tmpfile();
  std::fputc('x', file);
  std::fflush(file);
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, ::fileno(file), 0);
  if (page == MAP_FAILED || ::ftruncate(::fileno(file), 0) != 0) std::exit(99);
  volatile char byte = *static_cast<const volatile char*>(page);
  (void)byte;
}
#endif
}  // namespace adequacy::study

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
  } else if (std::strcmp(alteration, "divide") == 0) {
    adequacy::runtime::program_entry(adequacy::study::divide_by_zero);
  } else if (std::strcmp(alteration, "illegal") == 0) {
    adequacy::runtime::program_entry(adequacy::study::illegal_instruction);
  } else if (std::strcmp(alteration, "access") == 0) {
    adequacy::runtime::program_entry(adequacy::study::access_violation);
  } else if (std::strcmp(alteration, "trapped_underflow") == 0) {
    adequacy::runtime::program_entry(adequacy::study::trapped_underflow);
#if __has_include(<sys/mman.h>)
  } else if (std::strcmp(alteration, "bus") == 0) {
    adequacy::runtime::program_entry(adequacy::study::bus_error);
  } else if (std::strcmp(alteration, "dispositions") == 0) {
    adequacy::runtime::program_entry(adequacy::study::dispositions);
#endif
  } else if (std::strcmp(alteration, "none") != 0) {
    std::fprintf(stderr,
                 "usage: altered_study overflow|bounds|underflow|smashed|divide|illegal|access|trapped_underflow|bus|"
                 "dispositions|none\n");
    return 64;
  }
  adequacy::runtime::program_entry(run_altered);
}
