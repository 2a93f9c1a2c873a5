// A processor fault's walk on this width: the faulting routine is a frame
// of its own, named by its own debug information, also when the fault is
// its very first instruction (looked up one byte before, it would name the
// routine before it).
#include <windows.h>

#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace adequacy::platform {
namespace {

// Its first instruction is the fault: no prologue, no frame of its own.
__attribute__((naked, noinline)) void fault_at_entry() { asm volatile("ud2"); }

// A routine with a frame of its own that faults inside its body.
__attribute__((noinline)) void fault_in_body() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

std::string named;  // the frame visited that names one of the two, or empty

bool look_for_the_routine(const Frame& frame, void*) {
  if (frame.function != nullptr &&
      (std::strstr(frame.function, "fault_at_entry") != nullptr || std::strstr(frame.function, "fault_in_body"))) {
    named = frame.function;
    return false;
  }
  return true;
}

ProcessorExceptionKind seen{};
void walk_from_the_fault(ProcessorExceptionKind kind) {
  seen = kind;
  walk_stack(look_for_the_routine, nullptr);
}

TEST(Win32FaultWalk, TheFaultingRoutineIsNamedAtItsFirstInstructionAndInItsBody) {
  prepare_stack_walk();
  const struct {
    const char* name;
    void (*routine)();
    ProcessorExceptionKind kind;
  } cases[] = {
      {"fault_at_entry", fault_at_entry, ProcessorExceptionKind::illegal_instruction},
      {"fault_in_body", fault_in_body, ProcessorExceptionKind::access_violation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    named.clear();
    EXPECT_FALSE(run_guarded(c.routine, walk_from_the_fault));
    EXPECT_EQ(static_cast<int>(seen), static_cast<int>(c.kind));
    EXPECT_NE(named.find(c.name), std::string::npos) << "the walk named no frame of " << c.name;
  }
}

}  // namespace
}  // namespace adequacy::platform
