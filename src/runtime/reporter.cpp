#include "runtime/reporter.h"

#include <cstring>

#include "runtime/ending.h"
#include "runtime/exit.h"
#include "runtime/messages.h"
#include "runtime/traceback.h"

namespace adequacy::runtime {

namespace {
const char* severity_word(Severity severity) {
  switch (severity) {
    case Severity::info: return "info";
    case Severity::error: return "error";
    case Severity::severe: return "severe";
  }
  return "severe";
}

// The message text with its %d and %s filled from the arguments, in order.
void append_message(ReportBuffer& out, ConditionCode code, ReportArguments arguments) {
  const char* text = message_text(code);
  const ReportArgument* next = arguments.begin();
  const char* run = text;
  for (const char* c = text; *c != '\0'; ++c) {
    if (c[0] != '%' || (c[1] != 'd' && c[1] != 's')) continue;
    out.append(run, static_cast<std::size_t>(c - run));
    if (next != arguments.end()) {
      if (c[1] == 'd') {
        out.append_integer(next->integer);
      } else {
        out.append(next->text != nullptr ? next->text : "");
      }
      ++next;
    }
    ++c;
    run = c + 1;
  }
  out.append(run);
}

// Waits, silent, when another thread is ending the run; a severe report
// claims the ending for this thread.
void take_turn(ConditionCode code) {
  if (code.severity() == Severity::severe ? !claim_ending() : ending_elsewhere()) {
    platform::wait_for_end();
  }
}
}  // namespace

void report_condition(ConditionCode code, ReportArguments arguments) {
  report_condition(code, arguments,
                   code.severity() == Severity::severe ? Traceback::from_reporter : Traceback::none);
}

void report_condition(ConditionCode code, ReportArguments arguments, Traceback traceback) {
  take_turn(code);
  // Kept out of the stack: a report must not need more of it than the study
  // (a run may be limited to a few kilobytes). Reports never overlap: the
  // first severe one owns the ending, and each is written before the next.
  static ReportBuffer report;
  report.truncate(0);
  report.append(run_time_tag);
  report.append(": ");
  report.append(severity_word(code.severity()));
  report.append(" (");
  report.append_integer(code.number());
  report.append("): ");
  append_message(report, code, arguments);
  const std::size_t line_end = report.size();
  // Without room for the traceback the report line goes out alone.
  if (traceback != Traceback::none && !append_traceback(report, traceback)) report.truncate(line_end);
  platform::write_standard_error(report.data(), report.size());

  if (code.severity() != Severity::severe) return;
  exit_sequence();
  platform::end_process(code.value);
}

void report_io_failure(ConditionCode code, std::int32_t unit, const char* file_name,
                       platform::Status error) {
  take_turn(code);
  if (error) {
    static TextBuffer<1024> line;
    line.truncate(0);
    line.append(run_time_tag);
    line.append(": ");
    static char text[512];
    const std::size_t length = platform::system_message(*error, text, sizeof text);
    if (length != 0) {
      line.append(text, length);
    } else {
      line.append("FormatMessage failed for sysmem message number ");
      line.append_integer(error->code != platform::error_code::unmapped ? std::int64_t{error->code}
                                                                         : std::int64_t{error->native});
    }
    platform::write_standard_error(line.data(), line.size());
  }
  report_condition(code, {unit, file_name});
  platform::end_process(code.value);
}

}  // namespace adequacy::runtime
