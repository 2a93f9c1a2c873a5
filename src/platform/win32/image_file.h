// The program's own image file on Windows, named so that any folder works.
#pragma once

namespace adequacy::platform::win32 {

// Long enough for a path of the longest form Windows gives a module.
inline constexpr unsigned max_image_path = 32768;

// The program's own image: its wide name into `wide` (max_image_path) and
// the same in UTF-8, the form libbacktrace is given, into `utf8`
// (4 * max_image_path bytes). False when it cannot be had.
bool own_image_name(wchar_t* wide, char* utf8);

}  // namespace adequacy::platform::win32
