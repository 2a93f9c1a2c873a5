// control-C, control-BREAK and a closed window end the run with a report and
// a status of their own; no traceback.
#pragma once

#include "platform/platform.h"

namespace adequacy::runtime {

void on_console_event(platform::ConsoleEvent event);

}  // namespace adequacy::runtime
