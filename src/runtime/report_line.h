// The report line alone: the run-time tag, the severity, the message number
// and the message filled from its arguments, as in
// "adequacy: severe (38): error during write, unit 5, file /tmp/ZAVPU.TXT".
// Signal-safe: the reports of an event's ending are made here, with no
// traceback and no formatting of the C library, and so is a fault
// report's line, inside its handler.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/condition.h"
#include "runtime/text_buffer.h"

namespace adequacy::runtime {

inline constexpr char run_time_tag[] = "adequacy";

// One argument for the %d and %s conversions of a message, in order.
struct ReportArgument {
  ReportArgument(std::int32_t value) : integer(value) {}  // NOLINT: reads like the call it stands for
  ReportArgument(const char* value) : text(value) {}      // NOLINT
  std::int32_t integer = 0;
  const char* text = nullptr;
};
using ReportArguments = std::initializer_list<ReportArgument>;

using ReportBuffer = TextBuffer<16384>;

// Signal-safe. Assembles the line into `out`, from its start. A %s is a
// name from outside (the load file's path): escaped.
void assemble_report_line(ReportBuffer& out, ConditionCode code, ReportArguments arguments);

// Signal-safe. The line alone, assembled in a buffer of its own and
// written to standard error.
void write_report_line(ConditionCode code, ReportArguments arguments);

}  // namespace adequacy::runtime
