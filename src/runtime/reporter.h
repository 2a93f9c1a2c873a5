// The one reporter of run-time events: the report line on standard error, a
// traceback after severe reports, and the end of the run after them. The
// reports an event's ending makes are lines alone, made by
// runtime/report_line.h; a processor fault's, made inside its handler, walks
// the stack from the faulting statement.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "runtime/condition.h"
#include "runtime/report_line.h"

namespace adequacy::runtime {

enum class Traceback { none, from_reporter, from_faulting_statement };

// Returns for info and error codes; a severe code ends the run.
void report_condition(ConditionCode code, ReportArguments arguments = {});
// The same with an explicit traceback choice (the processor events).
void report_condition(ConditionCode code, ReportArguments arguments, Traceback traceback);
// A severe code's report, which ends the run.
[[noreturn]] void report_severe(ConditionCode code, ReportArguments arguments, Traceback traceback);

// A failed output operation: the system's text for `error` first, when there
// is one, then the report of `code` for the unit and file.
[[noreturn]] void report_io_failure(ConditionCode code, std::int32_t unit, const char* file_name,
                                    platform::Status error);

}  // namespace adequacy::runtime
