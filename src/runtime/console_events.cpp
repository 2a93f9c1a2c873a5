#include "runtime/console_events.h"

#include "runtime/ending.h"
#include "runtime/exit.h"
#include "runtime/reporter.h"

namespace adequacy::runtime {

void on_console_event(platform::ConsoleEvent event) {
  // A run that is already ending on its own keeps its own report and status.
  if (!claim_ending_if_free()) return;
  const char* word = "control-C";
  std::uint32_t status = 0;
  switch (event) {
    case platform::ConsoleEvent::control_c: break;
    case platform::ConsoleEvent::control_break:
      word = "control-BREAK";
      status = 1;
      break;
    case platform::ConsoleEvent::window_close:
      word = "window-CLOSE";
      status = 2;
      break;
  }
  report_condition(condition::program_aborting, {word});
  exit_sequence();
  if (event == platform::ConsoleEvent::control_c) platform::end_process_by_control_c();
  platform::end_process(status);
}

}  // namespace adequacy::runtime
