// The traceback appended to a severe report: a header and one line per active
// call, innermost first, at most 20 of them.
#pragma once

#include <string_view>

#include "runtime/reporter.h"

namespace adequacy::runtime {

// False when it does not fit; the buffer then holds a partial traceback.
bool append_traceback(ReportBuffer& out, Traceback start);

// Whether a frame's function (mangled or plain) is one of the study's.
bool is_study_routine(std::string_view function);

// The bare routine name of a frame's function ("build_outage_table"), from a
// mangled or plain name.
std::string_view routine_name(std::string_view function);

}  // namespace adequacy::runtime
