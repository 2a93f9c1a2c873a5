#include <windows.h>

#include <algorithm>

#include "platform/platform.h"
#include "platform/win32/calls.h"
#include "platform/win32/console_text.h"
#include "platform/win32/handles.h"

namespace adequacy::platform {

namespace win32 {

bool appends(HANDLE handle, ObjectQuery query) {
  // The kernel's own layout, which ends in a LARGE_INTEGER (the creation
  // time): 56 bytes on an 8-byte boundary, or the query refuses the buffer.
  struct alignas(8) BasicInformation {
    ULONG attributes;
    ACCESS_MASK granted_access;
    ULONG handle_count;
    ULONG pointer_count;
    ULONG reserved[10];
  };
  static_assert(sizeof(BasicInformation) == 56 && alignof(BasicInformation) == 8);
  BasicInformation info{};
  constexpr int object_basic_information = 0;
  // A handle whose access cannot be told may be one that appends: such a
  // handle is never cut, since cutting it fails or loses other writers' lines.
  if (query == nullptr || query(handle, object_basic_information, &info, sizeof info, nullptr) < 0) return true;
  return (info.granted_access & FILE_APPEND_DATA) != 0 && (info.granted_access & FILE_WRITE_DATA) == 0;
}

bool appends(HANDLE handle) {
  // The granted access of a handle is the kernel's to tell: NtQueryObject,
  // found at run time, so the program still imports KERNEL32 alone.
  static const auto query = reinterpret_cast<ObjectQuery>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  return appends(handle, query);
}

}  // namespace win32

namespace {
HANDLE handle_of(Handle handle) { return reinterpret_cast<HANDLE>(handle.value); }

SystemError error_of(DWORD code) { return SystemError{code, static_cast<int>(code)}; }

struct Outcome {
  DWORD taken;
  DWORD reason;  // 0 when all went out
};

// Whether a write waits on something an event may cancel it for: a
// console's (in selection mode). A write that waits on a full pipe is never
// cancelled: how much of a cancelled pipe write went out is not told
// reliably, and a byte of the line must never go out twice.
enum class Wait { completes, may_be_cancelled };

Wait wait_of(HANDLE handle) {
  DWORD mode = 0;
  return win32::sys.GetFileType(handle) == FILE_TYPE_CHAR && win32::sys.GetConsoleMode(handle, &mode)
             ? Wait::may_be_cancelled
             : Wait::completes;
}

// A write that takes only part of the line is followed by a write of the
// rest. A console write that an event's thread cancelled put nothing out:
// the study serves the event then, and the line is written if the process
// still runs.
// Once part of the line is out, the rest is written before any event.
Outcome write_all(HANDLE handle, const char* bytes, DWORD size, Wait wait) {
  DWORD taken = 0;
  while (taken < size) {
    const bool cancellable = wait == Wait::may_be_cancelled && taken == 0;
    DWORD written = 0;
    if (cancellable) win32::begin_cancellable_write();
    const BOOL wrote = win32::sys.WriteFile(handle, bytes + taken, size - taken, &written, nullptr);
    const DWORD reason = wrote ? 0 : GetLastError();
    if (cancellable) win32::end_cancellable_write();
    if (!wrote) {
      if (reason != ERROR_OPERATION_ABORTED || !cancellable) return {taken, reason};
      win32::serve_noted();
      continue;
    }
    if (written == 0) return {taken, ERROR_WRITE_FAULT};
    taken += written;
  }
  return {taken, 0};
}

LONGLONG position_of(HANDLE handle) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  return win32::sys.SetFilePointerEx(handle, zero, &position, FILE_CURRENT) ? position.QuadPart : -1;
}

void seek(HANDLE handle, LONGLONG offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  win32::sys.SetFilePointerEx(handle, to, nullptr, FILE_BEGIN);
}

// A disk file the program may cut: not one opened for appending.
bool may_cut(HANDLE handle) {
  return win32::sys.GetFileType(handle) == FILE_TYPE_DISK && !win32::appends(handle);
}

// A failed line on a disk file: what it overwrote is put back and what it
// added is cut, so the file ends where it did before the line.
void take_back(HANDLE handle, LONGLONG start, LONGLONG old_size, const char* saved, DWORD saved_count, DWORD taken) {
  seek(handle, start);
  const DWORD restore = std::min(saved_count, taken);
  DWORD written = 0;
  if (restore > 0) win32::sys.WriteFile(handle, saved, restore, &written, nullptr);
  if (start + taken > old_size) {
    seek(handle, std::max(old_size, start));
    win32::sys.SetEndOfFile(handle);
  }
  seek(handle, start);
}
}  // namespace

Handle standard_output() { return Handle{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))}; }

bool is_disk_file(Handle handle) { return win32::sys.GetFileType(handle_of(handle)) == FILE_TYPE_DISK; }

Status write_line(Handle handle, const char* bytes, std::size_t size, Writers writers) {
  const HANDLE h = handle_of(handle);
  const Outcome outcome = write_all(h, bytes, static_cast<DWORD>(size), wait_of(h));
  if (outcome.reason == 0) return std::nullopt;
  if (outcome.taken > 0 && writers == Writers::program_alone && may_cut(h)) {
    const LONGLONG start = position_of(h) - outcome.taken;
    if (start >= 0) take_back(h, start, start, nullptr, 0, outcome.taken);
  }
  return error_of(outcome.reason);
}

bool write_line_held(HeldLines& lines, const char* bytes, std::size_t size) {
  const ConsoleEventsHeld held;
  const Status status = write_line(lines.handle, bytes, size, lines.writers);
  if (status) lines.failure = *status;
  return !status;
}

Status write_first_line(Handle handle, const char* bytes, std::size_t size, Writers writers) {
  const HANDLE h = handle_of(handle);
  // A device, a pipe, a console or a handle opened for appending is written
  // like any line: nothing older can show through, or other writers' lines
  // must stay (and such a handle refuses the cut on Windows).
  if (!may_cut(h)) return write_line(handle, bytes, size, writers);
  // A failed line is taken back, and what it overwrote put back, only on a
  // file the program writes alone; on a shared one it stays as far as it got.
  const bool own = writers == Writers::program_alone;
  // Where the line starts or what the file holds cannot be told: nothing is
  // written, rather than a line that may leave older content showing
  // through after it, or a take-back that cuts what it cannot see.
  const LONGLONG start = position_of(h);
  LARGE_INTEGER old_size{};
  if (start < 0 || !win32::sys.GetFileSizeEx(h, &old_size)) return error_of(GetLastError());
  // The older bytes the line will overwrite, to put back if it fails. A
  // handle without read access cannot give them: nothing to put back then.
  char saved[128];
  DWORD saved_count = 0;
  if (own && start < old_size.QuadPart) {
    const DWORD wanted = static_cast<DWORD>(std::min(size, sizeof saved));
    if (!win32::sys.ReadFile(h, saved, wanted, &saved_count, nullptr)) saved_count = 0;
    seek(h, start);
  }
  const Outcome outcome = write_all(h, bytes, static_cast<DWORD>(size), Wait::completes);
  if (outcome.reason != 0) {
    if (own) take_back(h, start, old_size.QuadPart, saved, saved_count, outcome.taken);
    return error_of(outcome.reason);
  }
  // Whatever the file held after the line is gone. A cut that is refused
  // fails the line as its write would: the bytes it overwrote are put back.
  if (!win32::sys.SetEndOfFile(h)) {
    const DWORD reason = GetLastError();
    if (own) take_back(h, start, old_size.QuadPart, saved, saved_count, static_cast<DWORD>(size));
    return error_of(reason);
  }
  return std::nullopt;
}

Status close(Handle handle) {
  // A standard output the parent never passed was never a handle: nothing
  // to close, and no second failure to report after its first write's.
  if (win32::is_no_handle(handle_of(handle))) return std::nullopt;
  if (!win32::sys.CloseHandle(handle_of(handle))) return error_of(GetLastError());
  return std::nullopt;
}

void write_standard_error(const char* bytes, std::size_t size) {
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (win32::is_no_handle(h)) return;
  // A console that refuses is as a standard error that is gone: the run's
  // status still tells.
  DWORD mode = 0;
  if (win32::sys.GetConsoleMode(h, &mode)) {
    win32::write_console(h, bytes, size);
    return;
  }
  write_all(h, bytes, static_cast<DWORD>(size), Wait::completes);
}

}  // namespace adequacy::platform
