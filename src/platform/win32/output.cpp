#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
HANDLE handle_of(Handle handle) { return reinterpret_cast<HANDLE>(handle.value); }

SystemError last_error() {
  const DWORD code = GetLastError();
  return SystemError{code, static_cast<int>(code)};
}
}  // namespace

Handle standard_output() { return Handle{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))}; }

bool is_disk_file(Handle handle) { return GetFileType(handle_of(handle)) == FILE_TYPE_DISK; }

Status write_once(Handle handle, const char* bytes, std::size_t size) {
  DWORD written = 0;
  if (!WriteFile(handle_of(handle), bytes, static_cast<DWORD>(size), &written, nullptr)) return last_error();
  if (written == size) return std::nullopt;
  // Part of a line: take it back so the file still ends with a whole line.
  LARGE_INTEGER back{};
  back.QuadPart = -static_cast<LONGLONG>(written);
  if (SetFilePointerEx(handle_of(handle), back, nullptr, FILE_CURRENT)) SetEndOfFile(handle_of(handle));
  return SystemError{ERROR_DISK_FULL, ERROR_DISK_FULL};
}

Status set_end_of_file(Handle handle) {
  if (!SetEndOfFile(handle_of(handle))) return last_error();
  return std::nullopt;
}

Status close(Handle handle) {
  if (!CloseHandle(handle_of(handle))) return last_error();
  return std::nullopt;
}

void write_standard_error(const char* bytes, std::size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(size), &written, nullptr);
}

}  // namespace adequacy::platform
