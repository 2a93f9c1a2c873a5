// The locale's own answer to which bytes above 0x7F a terminal in it shows
// as printable characters.
#pragma once

#include "platform/character_set.h"

namespace adequacy::platform::posix {

// The character set of the locale `name` ("" for the user's, from LC_ALL,
// LC_CTYPE and LANG); the C locale's when it cannot be set. The program is
// left in the C locale.
CharacterSet character_set_of_locale(const char* name);

}  // namespace adequacy::platform::posix
