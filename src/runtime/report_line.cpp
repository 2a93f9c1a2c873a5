#include "runtime/report_line.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "runtime/messages.h"

namespace adequacy::runtime {

namespace {
const char* severity_word(Severity severity) {
  switch (severity) {
    case Severity::info: return "info";
    case Severity::error: return "error";
    case Severity::severe: break;
  }
  return "severe";
}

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
        // The rest of the message (its line's end) always has its room:
        // each byte of it, and a CR before each LF.
        const char* text_argument = next->text != nullptr ? next->text : "";
        out.append_escaped(text_argument, std::strlen(text_argument), platform::character_set(), SIZE_MAX,
                           2 * std::strlen(c + 2));
      }
      ++next;
    }
    ++c;
    run = c + 1;
  }
  out.append(run);
}

// A constant-initialised static, never a local static whose first use
// takes a lock, and out of the stack, which may be limited to a few
// kilobytes.
constinit ReportBuffer line;
}  // namespace

void assemble_report_line(ReportBuffer& out, ConditionCode code, ReportArguments arguments) {
  out.truncate(0);
  out.append(run_time_tag);
  out.append(": ");
  out.append(severity_word(code.severity()));
  out.append(" (");
  out.append_integer(code.number());
  out.append("): ");
  append_message(out, code, arguments);
}

void write_report_line(ConditionCode code, ReportArguments arguments) {
  assemble_report_line(line, code, arguments);
  platform::write_standard_error(line.data(), line.size());
}

}  // namespace adequacy::runtime
