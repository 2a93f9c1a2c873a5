#include <float.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/fault.h"

namespace adequacy::platform {

namespace {
void* guard_point[5];
ProcessorExceptionHandler guard_handler = nullptr;
DWORD guarded_thread = 0;

// SSE faults come as one status for all traps; the flags say which.
constexpr DWORD float_multiple_traps = 0xC00002B5;
constexpr DWORD float_multiple_faults = 0xC00002B4;
constexpr DWORD mxcsr_underflow_flag = 0x10;

bool in_this_program(const void* address) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module) &&
         module == GetModuleHandleA(nullptr);
}

bool classify(const EXCEPTION_RECORD& record, const CONTEXT& context, ProcessorExceptionKind& kind) {
  switch (record.ExceptionCode) {
    case EXCEPTION_FLT_UNDERFLOW: kind = ProcessorExceptionKind::floating_underflow; return true;
    case float_multiple_traps:
    case float_multiple_faults:
#if defined(_WIN64)
      kind = (context.MxCsr & mxcsr_underflow_flag) != 0 ? ProcessorExceptionKind::floating_underflow
                                                          : ProcessorExceptionKind::floating_point;
#else
      (void)context;
      kind = ProcessorExceptionKind::floating_point;
#endif
      return true;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK: kind = ProcessorExceptionKind::floating_point; return true;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: kind = ProcessorExceptionKind::integer_divide_by_zero; return true;
    case EXCEPTION_ACCESS_VIOLATION: kind = ProcessorExceptionKind::access_violation; return true;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: kind = ProcessorExceptionKind::illegal_instruction; return true;
    case EXCEPTION_DATATYPE_MISALIGNMENT: kind = ProcessorExceptionKind::misaligned_access; return true;
    default: return false;
  }
}

// Where the thread resumes once the handler has come back: out of the
// study, to the guard, with nothing unwound on the way.
[[noreturn]] void leave_guard() { __builtin_longjmp(guard_point, 1); }

// Runs on the faulting thread before any unwinding, so the handler's
// traceback starts at the faulting statement.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  ProcessorExceptionKind kind;
  if (GetCurrentThreadId() != guarded_thread || !in_this_program(info->ExceptionRecord->ExceptionAddress) ||
      !classify(*info->ExceptionRecord, *info->ContextRecord, kind)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  win32::faulting_pc = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  guard_handler(kind);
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
