#include <csetjmp>
#include <csignal>

#include "platform/platform.h"
#include "platform/posix/console_events.h"
#include "platform/posix/stack_walk.h"

namespace adequacy::platform {

namespace {
sigjmp_buf guard_point;
alignas(16) char fault_stack[64 * 1024];
ProcessorExceptionHandler guard_handler = nullptr;

ProcessorExceptionKind kind_of(int signal_number, int code) {
  switch (signal_number) {
    case SIGFPE:
      if (code == FPE_FLTUND) return ProcessorExceptionKind::floating_underflow;
      if (code == FPE_INTDIV) return ProcessorExceptionKind::integer_divide_by_zero;
      return ProcessorExceptionKind::floating_point;
    case SIGILL: return ProcessorExceptionKind::illegal_instruction;
    case SIGBUS: return ProcessorExceptionKind::misaligned_access;
    default: return ProcessorExceptionKind::access_violation;
  }
}

// A fault signal that another process sent (`kill -SEGV`) names no fault of
// this one: it is a request to end, as SIGTERM is.
bool sent_by_a_process(const siginfo_t& info) {
  return info.si_code == SI_USER || info.si_code == SI_TKILL || info.si_code == SI_QUEUE;
}

// Runs on the faulting thread, on the faulting stack, before anything
// unwinds: the handler's traceback starts at the faulting instruction.
void on_signal(int signal_number, siginfo_t* info, void*) {
  if (sent_by_a_process(*info)) {
    posix::request_ending(signal_number);
    return;
  }
  if (signal_number == SIGSEGV || signal_number == SIGBUS) posix::leave_walk_if_walking();
  guard_handler(kind_of(signal_number, info->si_code));
  // The handler came back: leave the guarded routine for good.
  siglongjmp(guard_point, 1);
}
}  // namespace

bool run_guarded(void (*routine)(), ProcessorExceptionHandler handler) {
  guard_handler = handler;
  struct sigaction action {};
  action.sa_sigaction = on_signal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGFPE, SIGILL}) sigaction(signal_number, &action, nullptr);
  // A stack that ran out has no room for its handler: that one runs on a
  // stack of its own.
  stack_t alternate{};
  alternate.ss_sp = fault_stack;
  alternate.ss_size = sizeof fault_stack;
  if (sigaltstack(&alternate, nullptr) == 0) action.sa_flags |= SA_ONSTACK;
  for (const int signal_number : {SIGSEGV, SIGBUS}) sigaction(signal_number, &action, nullptr);
  posix::note_outermost_frame();
  if (sigsetjmp(guard_point, 1) != 0) {
    set_startup_fp_mode();
    return false;
  }
  routine();
  return true;
}

void leave_guarded() { siglongjmp(guard_point, 1); }

}  // namespace adequacy::platform
