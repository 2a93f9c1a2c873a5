#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform {

std::size_t full_path(const char* name, char* out) {
  const DWORD length = GetFullPathNameA(name, static_cast<DWORD>(max_path + 1), out, nullptr);
  // 0 is a failure; a length above the buffer is the size it would need.
  return length == 0 || length > max_path ? 0 : length;
}

OpenResult open_always(const char* path, Access access) {
  const DWORD rights = access == Access::read_write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const HANDLE handle =
      CreateFileA(path, rights, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return {Handle{-1}, SystemError{code, static_cast<int>(code)}};
  }
  return {Handle{reinterpret_cast<std::intptr_t>(handle)}, std::nullopt};
}

}  // namespace adequacy::platform
