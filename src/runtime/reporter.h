// The one reporter of run-time events: one line format on standard error,
// "adequacy: severe (38): error during write, unit 5, file /tmp/ZAVPU.TXT",
// a traceback after severe reports, and the end of the run after them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/platform.h"
#include "runtime/condition.h"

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

enum class Traceback { none, from_reporter, from_faulting_statement };

// Returns for info and error codes; a severe code ends the run.
void report_condition(ConditionCode code, ReportArguments arguments = {});
// The same with an explicit traceback choice (the processor events).
void report_condition(ConditionCode code, ReportArguments arguments, Traceback traceback);

// From now on every report is its line alone, assembled and written with
// calls that are safe inside a signal handler: an event's ending may run in
// one.
void report_lines_only();

// A failed output operation: the system's text for `error` first, when there
// is one, then the report of `code` for the unit and file.
[[noreturn]] void report_io_failure(ConditionCode code, std::int32_t unit, const char* file_name,
                                    platform::Status error);

}  // namespace adequacy::runtime
