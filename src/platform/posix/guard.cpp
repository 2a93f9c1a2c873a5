#include <cerrno>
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

// The study unmasks only the underflow trap: any other floating-point code
// comes from an instruction that traps whatever the mask says (none on the
// processors the program is built for), so it stays a plain floating-point
// exception. A bus error is an access the processor cannot make: misaligned
// on the processors that trap it, or a mapped page that no longer exists.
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

}  // namespace

// A fault signal that another process sent (`kill -SEGV`, sigqueue, or any
// other code the kernel lets a process give) names no fault of this one: it
// is a request to end, as SIGTERM is. Every code a process can send is zero
// or below; the kernel's own (SI_KERNEL included) are above.
bool posix::sent_by_a_process(int si_code) { return si_code <= 0; }

namespace {

// Runs on the faulting thread, on the faulting stack, before anything
// unwinds: the handler's traceback starts at the faulting instruction.
void on_signal(int signal_number, siginfo_t* info, void*) {
  // Another process's request to end: noted, as the console events are,
  // and served by the study.
  if (posix::sent_by_a_process(info->si_code)) {
    posix::note_signal(signal_number);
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
  // The fault's report is not cut short by a console event or a request to end.
  posix::terminating_signal_mask(action.sa_mask);
  for (const int signal_number : {SIGFPE, SIGILL}) sigaction(signal_number, &action, nullptr);
  // A stack that ran out has no room for its handler: that one runs on a
  // stack of its own.
  stack_t alternate{};
  alternate.ss_sp = fault_stack;
  alternate.ss_size = sizeof fault_stack;
  if (sigaltstack(&alternate, nullptr) == 0) action.sa_flags |= SA_ONSTACK;
  for (const int signal_number : {SIGSEGV, SIGBUS}) sigaction(signal_number, &action, nullptr);
  // A fault blocked by the parent would be forced to its default action by
  // the kernel, with no report.
  sigset_t faults;
  sigemptyset(&faults);
  for (const int signal_number : {SIGFPE, SIGILL, SIGSEGV, SIGBUS}) sigaddset(&faults, signal_number);
  sigprocmask(SIG_UNBLOCK, &faults, nullptr);
  posix::note_outermost_frame();
  // The signal mask is not restored on the way back: a handler's mask (and
  // the ending's, claimed before the jump) stays in force until the end.
  if (sigsetjmp(guard_point, 0) != 0) {
    set_startup_fp_mode();
    return false;
  }
  routine();
  return true;
}

void leave_guarded() { siglongjmp(guard_point, 1); }

}  // namespace adequacy::platform
