// Every Windows call the backend's outputs make goes through this one table,
// so a test can make any of them fail or take part of a line at a chosen
// moment, as the POSIX backend's system-call table lets its tests do.
//
// In the program the table is a constant: every call through it is compiled
// as a direct call, and no code can re-point it. Only the tests' build of the
// library (ADEQUACY_SYSCALL_SEAM) reads a table that can be changed, defined
// by a test-only object.
#pragma once

#include <windows.h>

namespace adequacy::platform::win32 {

struct Calls {
  BOOL(WINAPI* WriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* ReadFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* SetFilePointerEx)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);
  BOOL(WINAPI* SetEndOfFile)(HANDLE);
  BOOL(WINAPI* GetFileSizeEx)(HANDLE, PLARGE_INTEGER);
  BOOL(WINAPI* CloseHandle)(HANDLE);
  DWORD(WINAPI* GetFileType)(HANDLE);
  BOOL(WINAPI* GetConsoleMode)(HANDLE, LPDWORD);
  BOOL(WINAPI* WriteConsoleW)(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID);
};

// The system's own calls.
inline constexpr Calls system_calls = {::WriteFile,   ::ReadFile,    ::SetFilePointerEx,
                                       ::SetEndOfFile, ::GetFileSizeEx, ::CloseHandle,
                                       ::GetFileType, ::GetConsoleMode, ::WriteConsoleW};

#ifdef ADEQUACY_SYSCALL_SEAM
// The table in use, which a test replaces entry by entry: system_calls until
// it does.
extern Calls sys;
#else
// The table in use: the system's own, for good.
inline constexpr const Calls& sys = system_calls;
#endif

}  // namespace adequacy::platform::win32
