#include "runtime/reporter.h"

#include <cstdint>

#include "runtime/ending.h"
#include "runtime/traceback.h"

namespace adequacy::runtime {

namespace {
// Constant-initialised statics, out of the stack, which may be limited to a
// few kilobytes.
constinit ReportBuffer report;
constinit TextBuffer<1024> system_error_line;
char system_text[512];

// Waits, silent, when another thread is ending the run; a severe report
// claims the ending for this thread.
void take_turn(ConditionCode code) {
  if (code.severity() == Severity::severe ? !claim_ending() : ending_elsewhere()) {
    platform::wait_for_end();
  }
}

// The report line goes out before the walk begins: whatever becomes of the
// walk, the report is made.
void assemble_and_write(ConditionCode code, ReportArguments arguments, Traceback traceback) {
  assemble_report_line(report, code, arguments);
  platform::write_standard_error(report.data(), report.size());
  if (traceback == Traceback::none) return;
  report.truncate(0);
  // Without room for the traceback nothing of it goes out.
  if (append_traceback(report, traceback)) platform::write_standard_error(report.data(), report.size());
}
}  // namespace

void report_condition(ConditionCode code, ReportArguments arguments) {
  report_condition(code, arguments,
                   code.severity() == Severity::severe ? Traceback::from_reporter : Traceback::none);
}

void report_condition(ConditionCode code, ReportArguments arguments, Traceback traceback) {
  if (code.severity() == Severity::severe) report_severe(code, arguments, traceback);
  take_turn(code);
  if (ending_here()) {
    // A report of the ending under way (a floating underflow's), whose
    // claim holds the events already.
    assemble_and_write(code, arguments, traceback);
    return;
  }
  // A report that does not end the run: an event noted meanwhile is served
  // once it is written, so two reports never share the stream.
  const platform::ConsoleEventsHeld held;
  assemble_and_write(code, arguments, traceback);
}

void report_severe(ConditionCode code, ReportArguments arguments, Traceback traceback) {
  take_turn(code);
  assemble_and_write(code, arguments, traceback);
  exit_sequence();
  platform::end_process(code.value);
}

void report_io_failure(ConditionCode code, std::int32_t unit, const char* file_name,
                       platform::Status error) {
  take_turn(code);
  if (error) {
    system_error_line.truncate(0);
    system_error_line.append(run_time_tag);
    system_error_line.append(": ");
    std::size_t length = platform::system_message(*error, system_text, sizeof system_text);
    if (length != 0) {
      // The system's text is outside text; only the line end it brings is
      // the report's own.
      std::size_t body = length;
      if (body > 0 && system_text[body - 1] == '\n') --body;
      if (body > 0 && system_text[body - 1] == '\r') --body;
      // The line's end always has its room.
      system_error_line.append_escaped(system_text, body, platform::character_set(), SIZE_MAX, 2);
      system_error_line.append("\r\n");
    } else {
      system_error_line.append("FormatMessage failed for sysmem message number ");
      system_error_line.append_integer(error->code != platform::error_code::unmapped
                                           ? std::int64_t{error->code}
                                           : std::int64_t{error->native});
    }
    platform::write_standard_error(system_error_line.data(), system_error_line.size());
  }
  report_severe(code, {unit, file_name}, Traceback::from_reporter);
}

}  // namespace adequacy::runtime
