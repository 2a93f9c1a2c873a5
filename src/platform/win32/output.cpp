#include <windows.h>

#include <algorithm>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
HANDLE handle_of(Handle handle) { return reinterpret_cast<HANDLE>(handle.value); }

SystemError error_of(DWORD code) { return SystemError{code, static_cast<int>(code)}; }

struct Outcome {
  DWORD taken;
  DWORD reason;  // 0 when all went out
};

// A write that takes only part of the line is followed by a write of the rest.
Outcome write_all(HANDLE handle, const char* bytes, DWORD size) {
  DWORD taken = 0;
  while (taken < size) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes + taken, size - taken, &written, nullptr)) return {taken, GetLastError()};
    if (written == 0) return {taken, ERROR_WRITE_FAULT};
    taken += written;
  }
  return {taken, 0};
}

LONGLONG position_of(HANDLE handle) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  return SetFilePointerEx(handle, zero, &position, FILE_CURRENT) ? position.QuadPart : -1;
}

void seek(HANDLE handle, LONGLONG offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  SetFilePointerEx(handle, to, nullptr, FILE_BEGIN);
}

// A failed line on a disk file: what it overwrote is put back and what it
// added is cut, so the file ends where it did before the line.
void take_back(HANDLE handle, LONGLONG start, LONGLONG old_size, const char* saved, DWORD saved_count, DWORD taken) {
  seek(handle, start);
  const DWORD restore = std::min(saved_count, taken);
  DWORD written = 0;
  if (restore > 0) WriteFile(handle, saved, restore, &written, nullptr);
  if (start + taken > old_size) {
    seek(handle, std::max(old_size, start));
    SetEndOfFile(handle);
  }
  seek(handle, start);
}
}  // namespace

Handle standard_output() { return Handle{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))}; }

bool is_disk_file(Handle handle) { return GetFileType(handle_of(handle)) == FILE_TYPE_DISK; }

Status write_line(Handle handle, const char* bytes, std::size_t size) {
  const HANDLE h = handle_of(handle);
  const Outcome outcome = write_all(h, bytes, static_cast<DWORD>(size));
  if (outcome.reason == 0) return std::nullopt;
  if (GetFileType(h) == FILE_TYPE_DISK) {
    const LONGLONG start = position_of(h) - outcome.taken;
    if (start >= 0) take_back(h, start, start, nullptr, 0, outcome.taken);
  }
  return error_of(outcome.reason);
}

Status write_first_line(Handle handle, const char* bytes, std::size_t size) {
  const HANDLE h = handle_of(handle);
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  const LONGLONG start = disk ? position_of(h) : -1;
  LARGE_INTEGER old_size{};
  // The older bytes the line will overwrite, to put back if it fails. A
  // handle without read access cannot give them: nothing to put back then.
  char saved[128];
  DWORD saved_count = 0;
  if (start >= 0 && GetFileSizeEx(h, &old_size) && start < old_size.QuadPart) {
    if (!ReadFile(h, saved, static_cast<DWORD>(std::min(size, sizeof saved)), &saved_count, nullptr)) saved_count = 0;
    seek(h, start);
  }
  const Outcome outcome = write_all(h, bytes, static_cast<DWORD>(size));
  if (outcome.reason != 0) {
    if (start >= 0) take_back(h, start, old_size.QuadPart, saved, saved_count, outcome.taken);
    return error_of(outcome.reason);
  }
  // Whatever the file held after the line is gone.
  if (!SetEndOfFile(h)) return error_of(GetLastError());
  return std::nullopt;
}

Status close(Handle handle) {
  if (!CloseHandle(handle_of(handle))) return error_of(GetLastError());
  return std::nullopt;
}

void write_standard_error(const char* bytes, std::size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(size), &written, nullptr);
}

}  // namespace adequacy::platform
