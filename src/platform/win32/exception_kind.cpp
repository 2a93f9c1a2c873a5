#include "platform/win32/exception_kind.h"

#include <cstring>

namespace adequacy::platform::win32 {

namespace {
// SSE faults come as one status for all traps; the flags say which.
constexpr DWORD float_multiple_traps = 0xC00002B5;
constexpr DWORD float_multiple_faults = 0xC00002B4;
// The underflow flag, bit 4, in MXCSR and in the x87 status word alike.
constexpr DWORD underflow_flag = 0x10;

// MXCSR as the fault's context holds it: its own field on 64 bits; on 32
// bits inside the FXSAVE image of the extended registers (byte 24), there
// when the context carries them.
DWORD mxcsr_of(const CONTEXT& context) {
#if defined(_WIN64)
  return context.MxCsr;
#else
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS) return 0;
  DWORD mxcsr = 0;
  std::memcpy(&mxcsr, context.ExtendedRegisters + 24, sizeof mxcsr);
  return mxcsr;
#endif
}

// The x87's status word, where the x87 computes (32 bits only).
DWORD x87_status_of(const CONTEXT& context) {
#if defined(_WIN64)
  (void)context;
  return 0;
#else
  if ((context.ContextFlags & CONTEXT_FLOATING_POINT) != CONTEXT_FLOATING_POINT) return 0;
  return context.FloatSave.StatusWord;
#endif
}
}  // namespace

bool classify_exception(const EXCEPTION_RECORD& record, const CONTEXT& context, ProcessorExceptionKind& kind) {
  switch (record.ExceptionCode) {
    case EXCEPTION_FLT_UNDERFLOW: kind = ProcessorExceptionKind::floating_underflow; return true;
    case float_multiple_traps:
    case float_multiple_faults:
      kind = ((mxcsr_of(context) | x87_status_of(context)) & underflow_flag) != 0
                 ? ProcessorExceptionKind::floating_underflow
                 : ProcessorExceptionKind::floating_point;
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

}  // namespace adequacy::platform::win32
