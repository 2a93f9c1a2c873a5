#include "platform/win32/console_text.h"

#include <windows.h>

#include "platform/console_pieces.h"
#include "platform/win32/calls.h"
#include "platform/platform.h"

namespace adequacy::platform::win32 {

std::size_t console_text(const char* bytes, std::size_t size, wchar_t* out, std::size_t capacity) {
  const int count = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), out, static_cast<int>(capacity));
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

bool write_console(HANDLE console, const char* bytes, std::size_t size) {
  // No ANSI code page gives more wide characters than bytes, so a piece of
  // this many bytes always fits; a piece ends after a line where it can, and
  // never inside a character.
  static wchar_t wide[16384];
  constexpr std::size_t piece_limit = sizeof wide / sizeof wide[0];
  std::size_t done = 0;
  while (done < size) {
    const std::size_t piece = piece_end(bytes + done, size - done, piece_limit, character_set());
    const std::size_t count = console_text(bytes + done, piece, wide, piece_limit);
    if (count == 0) return false;
    // A console may take part of the text: the rest follows until all of
    // it is shown, and nothing is shown twice.
    std::size_t shown = 0;
    while (shown < count) {
      DWORD written = 0;
      const DWORD rest = static_cast<DWORD>(count - shown);
      if (!win32::sys.WriteConsoleW(console, wide + shown, rest, &written, nullptr) || written == 0) {
        return false;
      }
      shown += written;
    }
    done += piece;
  }
  return true;
}

}  // namespace adequacy::platform::win32
