#include "runtime/reporter.h"

#include <csignal>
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
// A %s is a name from outside (the load file's path): escaped.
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
        out.append_escaped(next->text != nullptr ? next->text : "");
      }
      ++next;
    }
    ++c;
    run = c + 1;
  }
  out.append(run);
}

// A report may be made inside a signal handler (a close that fails in the
// exit sequence a console event runs): its buffers are constant-initialised
// statics, never a local static whose first use takes a lock, and kept out
// of the stack, which may be limited to a few kilobytes.
constinit ReportBuffer report;
constinit TextBuffer<1024> system_error_line;
char system_text[512];
// Set once an event's ending runs: its reports are their line alone, made
// without the traceback's lookups (which read files and allocate).
volatile std::sig_atomic_t lines_only = 0;

// Waits, silent, when another thread is ending the run; a severe report
// claims the ending for this thread.
void take_turn(ConditionCode code) {
  if (code.severity() == Severity::severe ? !claim_ending() : ending_elsewhere()) {
    platform::wait_for_end();
  }
}

void assemble_and_write(ConditionCode code, ReportArguments arguments, Traceback traceback) {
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
  if (traceback != Traceback::none && (lines_only != 0 || !append_traceback(report, traceback))) {
    report.truncate(line_end);
  }
  platform::write_standard_error(report.data(), report.size());
}
}  // namespace

void report_lines_only() { lines_only = 1; }

void report_condition(ConditionCode code, ReportArguments arguments) {
  report_condition(code, arguments,
                   code.severity() == Severity::severe ? Traceback::from_reporter : Traceback::none);
}

void report_condition(ConditionCode code, ReportArguments arguments, Traceback traceback) {
  take_turn(code);
  if (code.severity() != Severity::severe && !ending_here()) {
    // A report that does not end the run: a console event (on Windows from
    // a thread of its own) waits until it is written, so two reports never
    // share the buffer or the stream.
    const platform::ConsoleEventsHeld held;
    assemble_and_write(code, arguments, traceback);
    return;
  }
  assemble_and_write(code, arguments, traceback);
  if (code.severity() != Severity::severe) return;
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
      system_error_line.append_escaped(system_text, body);
      system_error_line.append("\r\n");
    } else {
      system_error_line.append("FormatMessage failed for sysmem message number ");
      system_error_line.append_integer(error->code != platform::error_code::unmapped
                                           ? std::int64_t{error->code}
                                           : std::int64_t{error->native});
    }
    platform::write_standard_error(system_error_line.data(), system_error_line.size());
  }
  report_condition(code, {unit, file_name});
  platform::end_process(code.value);
}

}  // namespace adequacy::runtime
