#include "runtime/processor_events.h"

#include <atomic>

#include "runtime/ending.h"
#include "runtime/reporter.h"

namespace adequacy::runtime {

namespace {
// Read by the exit sequence, which a console event may run on a thread of
// its own (Windows).
std::atomic<std::int32_t> underflows{0};
std::atomic<std::uint32_t> exit_status_saved{0};
constexpr std::uint32_t underflow_exit_status = 0x8000004Au;

[[noreturn]] void raise_severe(ConditionCode code) { report_severe(code, {}, Traceback::from_faulting_statement); }
}  // namespace

// Kept out of line: the checks stay small where they are inlined, and the
// traceback still starts at the statement that failed.
// A check that fails in the study is a safe point: an event noted before
// it came first, and ends the run.
__attribute__((noinline, cold)) void raise_integer_overflow() {
  platform::serve_noted_event();
  raise_severe(condition::integer_overflow);
}
__attribute__((noinline, cold)) void raise_bounds_exceeded() {
  platform::serve_noted_event();
  raise_severe(condition::array_bounds_exceeded);
}
__attribute__((noinline, cold)) void raise_floating_underflow() {
  on_processor_exception(platform::ProcessorExceptionKind::floating_underflow);
  platform::leave_guarded();
}

namespace detail {
bool underflow_checked_by_program = false;
}

void on_processor_exception(platform::ProcessorExceptionKind kind) {
  using Kind = platform::ProcessorExceptionKind;
  switch (kind) {
    case Kind::floating_underflow:
      // Never resumed: the study is left and the run ends through the guard,
      // so this report already belongs to the ending; an event that comes
      // now finds the run ending and leaves it its report and status.
      if (!claim_ending()) platform::wait_for_end();
      ++underflows;
      report_condition(condition::floating_underflow, {}, Traceback::from_faulting_statement);
      exit_status_saved = underflow_exit_status;
      return;
    case Kind::access_violation: raise_severe(condition::access_violation);
    case Kind::misaligned_access: raise_severe(condition::misaligned_access);
    case Kind::illegal_instruction: raise_severe(condition::illegal_instruction);
    case Kind::integer_divide_by_zero: raise_severe(condition::integer_divide_by_zero);
    case Kind::floating_point: raise_severe(condition::floating_point_exception);
  }
}

std::int32_t underflow_count() { return underflows.load(); }
std::uint32_t saved_exit_status() { return exit_status_saved.load(); }

}  // namespace adequacy::runtime
