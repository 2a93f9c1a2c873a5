// The guard's reading of a fault: the exception records and contexts that
// 32-bit and 64-bit Windows give for the floating-point traps, built the way
// each width's system builds them. An SSE trap comes as one status for all
// its kinds; the MXCSR of the context (on 32 bits inside the extended
// registers) or, where the x87 computes, its status word tells an underflow
// from the others.
#include <windows.h>

#include <gtest/gtest.h>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/exception_kind.h"

namespace adequacy::platform {
namespace {

constexpr DWORD multiple_traps = 0xC00002B5;
// The study's policy: every exception masked but underflow.
constexpr DWORD study_masks = 0x1F80 & ~0x0800u;

// The context this width's Windows gives for an SSE trap with `flags` set
// in MXCSR, and `x87_status` in the x87's status word.
CONTEXT sse_context(DWORD flags, DWORD x87_status = 0) {
  CONTEXT context{};
  const DWORD mxcsr = study_masks | flags;
#if defined(_WIN64)
  context.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
  context.MxCsr = mxcsr;
  context.FltSave.MxCsr = mxcsr;
  context.FltSave.StatusWord = static_cast<WORD>(x87_status);
#else
  context.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT | CONTEXT_EXTENDED_REGISTERS;
  std::memcpy(context.ExtendedRegisters + 24, &mxcsr, sizeof mxcsr);  // FXSAVE's MXCSR
  context.FloatSave.StatusWord = x87_status;
#endif
  return context;
}

struct Case {
  const char* name;
  DWORD code;
  CONTEXT context;
  ProcessorExceptionKind kind;
};

TEST(Win32Guard, TheFaultsFloatingPointStatusTellsAnUnderflowOnThisWidth) {
  using Kind = ProcessorExceptionKind;
  const Case cases[] = {
      {"an SSE underflow", multiple_traps, sse_context(0x10), Kind::floating_underflow},
      {"an SSE underflow, inexact too", multiple_traps, sse_context(0x10 | 0x20), Kind::floating_underflow},
      {"an SSE overflow", multiple_traps, sse_context(0x08), Kind::floating_point},
      {"an SSE division by zero", multiple_traps, sse_context(0x04), Kind::floating_point},
      {"an SSE inexact result", multiple_traps, sse_context(0x20), Kind::floating_point},
      {"an x87 underflow", EXCEPTION_FLT_UNDERFLOW, sse_context(0), Kind::floating_underflow},
      {"an x87 overflow", EXCEPTION_FLT_OVERFLOW, sse_context(0), Kind::floating_point},
      {"an x87 division by zero", EXCEPTION_FLT_DIVIDE_BY_ZERO, sse_context(0), Kind::floating_point},
      {"an x87 inexact result", EXCEPTION_FLT_INEXACT_RESULT, sse_context(0), Kind::floating_point},
      {"an integer division by zero", EXCEPTION_INT_DIVIDE_BY_ZERO, sse_context(0), Kind::integer_divide_by_zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = c.code;
    ProcessorExceptionKind kind{};
    ASSERT_TRUE(win32::classify_exception(record, c.context, kind));
    EXPECT_EQ(static_cast<int>(kind), static_cast<int>(c.kind));
  }
  // Not the study's: a breakpoint is left to the system.
  EXCEPTION_RECORD breakpoint{};
  breakpoint.ExceptionCode = EXCEPTION_BREAKPOINT;
  ProcessorExceptionKind kind{};
  EXPECT_FALSE(win32::classify_exception(breakpoint, sse_context(0), kind));
}

}  // namespace
}  // namespace adequacy::platform
