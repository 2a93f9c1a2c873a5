// Which bytes of a Windows code page the console and the tools show as
// characters, from the code page's own mapping: decided once at start-up.
#pragma once

#include "platform/character_set.h"

namespace adequacy::platform::win32 {

CharacterSet character_set_of_code_page(unsigned code_page);

}  // namespace adequacy::platform::win32
