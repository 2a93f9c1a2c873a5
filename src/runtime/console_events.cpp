#include "runtime/console_events.h"

#include "runtime/ending.h"
#include "runtime/exit.h"
#include "runtime/reporter.h"

namespace adequacy::runtime {

void on_console_event(platform::ConsoleEvent event) {
  // A run that is already ending on its own keeps its own report and status.
  if (!claim_ending_if_free()) return;
  // On POSIX this runs inside a signal handler.
  report_lines_only();
  using platform::ConsoleEvent;
  const char* word = event == ConsoleEvent::control_c       ? "control-C"
                     : event == ConsoleEvent::control_break ? "control-BREAK"
                                                            : "window-CLOSE";
  report_condition(condition::program_aborting, {word});
  exit_sequence();
  if (event == ConsoleEvent::control_c) platform::end_process_by_control_c();
  platform::end_process(event == ConsoleEvent::control_break ? 1 : 2);
}

}  // namespace adequacy::runtime
