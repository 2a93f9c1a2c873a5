// What reaches a console on Windows: the console shows its own code page,
// not the ANSI one the program's texts and the system's messages are in, so
// a report goes to it as UTF-16 through the console's own call; bytes to a
// file or a pipe stay as they are.
#pragma once

#include <windows.h>

#include <cstddef>

namespace adequacy::platform::win32 {

// `bytes` in the ANSI code page as UTF-16 into `out`; the count of wide
// characters (0 when it cannot be converted or does not fit).
std::size_t console_text(const char* bytes, std::size_t size, wchar_t* out, std::size_t capacity);

// `bytes` in the ANSI code page shown on `console` as UTF-16, all of them;
// false when the console refuses (never written again as bytes, which the
// console would show in another code page, and twice where part was shown).
bool write_console(HANDLE console, const char* bytes, std::size_t size);

}  // namespace adequacy::platform::win32
