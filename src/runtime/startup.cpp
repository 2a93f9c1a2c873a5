#include "runtime/startup.h"

#include "platform/platform.h"
#include "runtime/ending.h"
#include "runtime/processor_events.h"

namespace adequacy::runtime {

void program_entry(StudyRoutine study) {
  platform::prepare_process();
  platform::set_startup_fp_mode();
  platform::prepare_stack_walk();
  platform::start_console_events(on_console_event);
  if (platform::run_guarded(study, on_processor_exception)) stop_run();
  // The guard left the study after a floating-point trap.
  if (!claim_ending()) platform::wait_for_end();
  exit_sequence();
  platform::end_process(saved_exit_status());
}

void install_floating_point_policy() {
  platform::install_study_fp_policy();
  detail::underflow_checked_by_program = true;
}

}  // namespace adequacy::runtime
