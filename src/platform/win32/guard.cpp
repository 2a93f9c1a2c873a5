#include <float.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/exception_kind.h"
#include "platform/win32/fault.h"

namespace adequacy::platform {

namespace {
void* guard_point[5];
ProcessorExceptionHandler guard_handler = nullptr;
DWORD guarded_thread = 0;

bool in_this_program(const void* address) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module) &&
         module == GetModuleHandleA(nullptr);
}

// Where the thread resumes once the handler has come back: out of the
// study, to the guard, with nothing unwound on the way.
[[noreturn]] void leave_guard() { __builtin_longjmp(guard_point, 1); }

// Runs on the faulting thread before any unwinding, so the handler's
// traceback starts at the faulting statement.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  ProcessorExceptionKind kind;
  if (GetCurrentThreadId() != guarded_thread || !in_this_program(info->ExceptionRecord->ExceptionAddress) ||
      !win32::classify_exception(*info->ExceptionRecord, *info->ContextRecord, kind)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  win32::faulting_pc = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  win32::faulting_context = info->ContextRecord;
  guard_handler(kind);
  win32::faulting_context = nullptr;
  CONTEXT& context = *info->ContextRecord;
#if defined(_WIN64)
  context.Rsp = ((context.Rsp - 256) & ~DWORD64{15}) - 8;  // as if called: rsp is 8 past a 16-byte boundary
  context.Rip = reinterpret_cast<DWORD64>(&leave_guard);
  context.MxCsr = 0x1F80;
  context.FltSave.MxCsr = 0x1F80;
  context.FltSave.StatusWord = 0;
#else
  context.Esp = ((context.Esp - 256) & ~DWORD{15}) - 4;
  context.Eip = reinterpret_cast<DWORD>(&leave_guard);
  context.FloatSave.StatusWord = 0;
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}
}  // namespace

bool run_guarded(void (*routine)(), ProcessorExceptionHandler handler) {
  guard_handler = handler;
  guarded_thread = GetCurrentThreadId();
  PVOID registration = AddVectoredExceptionHandler(1, on_exception);
  if (__builtin_setjmp(guard_point) != 0) {
    RemoveVectoredExceptionHandler(registration);
    set_startup_fp_mode();
    return false;
  }
  routine();
  RemoveVectoredExceptionHandler(registration);
  return true;
}

void leave_guarded() { leave_guard(); }

}  // namespace adequacy::platform
