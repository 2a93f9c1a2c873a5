// How libbacktrace opens the program's own image on Windows. Its own open
// takes the name in the ANSI code page, in which a folder such as
// "Кириллица 日本" cannot be written (it comes out as '?'): the image is
// named to it in UTF-8 instead, and opened here by its wide name. These two
// functions take the place of the library's POSIX ones, which the linker
// then never pulls from the archive.
#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>

#include "platform/win32/image_file.h"

extern "C" {
typedef void (*backtrace_error_callback)(void* data, const char* message, int errnum);

int backtrace_open(const char* filename, backtrace_error_callback error_callback, void* data, int* does_not_exist) {
  if (does_not_exist != nullptr) *does_not_exist = 0;
  wchar_t wide[adequacy::platform::win32::max_image_path];
  int descriptor = -1;
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, filename, -1, wide, adequacy::platform::win32::max_image_path) >
      0) {
    descriptor = _wopen(wide, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  } else {
    errno = ENOENT;
  }
  if (descriptor < 0) {
    if (does_not_exist != nullptr && (errno == ENOENT || errno == EACCES)) {
      *does_not_exist = 1;
    } else {
      error_callback(data, filename, errno);
    }
  }
  return descriptor;
}

int backtrace_close(int descriptor, backtrace_error_callback error_callback, void* data) {
  if (_close(descriptor) < 0) {
    error_callback(data, "close", errno);
    return 0;
  }
  return 1;
}
}

namespace adequacy::platform::win32 {

bool own_image_name(wchar_t* wide, char* utf8) {
  const DWORD length = GetModuleFileNameW(nullptr, wide, max_image_path);
  if (length == 0 || length >= max_image_path) return false;
  return WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, 4 * max_image_path, nullptr, nullptr) > 0;
}

}  // namespace adequacy::platform::win32
