// The message texts of every condition the program can raise. Each ends with
// CR LF and may hold %d and %s conversions.
#pragma once

#include "runtime/condition.h"

namespace adequacy::runtime {

// Signal-safe. "Message not found\n" for a code without a text.
const char* message_text(ConditionCode code);

}  // namespace adequacy::runtime
