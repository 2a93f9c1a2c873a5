// Coverage builds only: every way a process of the program or of its tests
// ends writes its coverage data first. The program ends by _exit, by a
// signal it raises, or by one it unblocks; none runs the exit handlers that
// write the data of a plain --coverage build. The linker sends these calls
// here (--wrap).
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" void __gcov_dump();
extern "C" void __gcov_reset();

namespace {
// A run under a file-size limit would write its data only in part, and a
// file cut short spoils the counts of every later run: such a run writes none.
bool dump() {
  rlimit size{};
  if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY) return false;
  __gcov_dump();
  return true;
}
// A signal the process handles lets it go on: what it counts from here is
// written at its end, added to what was written now, not lost, not twice.
void dump_and_go_on() {
  if (dump()) __gcov_reset();
}
}  // namespace

extern "C" {
[[noreturn]] void __real__exit(int status);
[[noreturn]] void __real__Exit(int status);
int __real_raise(int signal_number);
int __real_kill(pid_t pid, int signal_number);
int __real_sigprocmask(int how, const sigset_t* set, sigset_t* old);

[[noreturn]] void __wrap__exit(int status) {
  dump();
  __real__exit(status);
}
[[noreturn]] void __wrap__Exit(int status) {
  dump();
  __real__Exit(status);
}
int __wrap_raise(int signal_number) {
  dump_and_go_on();
  return __real_raise(signal_number);
}
int __wrap_kill(pid_t pid, int signal_number) {
  // Only a signal to this process (or its group) may end it.
  if (pid == 0 || pid == ::getpid()) dump_and_go_on();
  return __real_kill(pid, signal_number);
}
int __wrap_sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  // A pending signal this unblocks arrives before the call returns.
  sigset_t pending;
  if (set != nullptr && how != SIG_BLOCK && ::sigpending(&pending) == 0) {
    for (int s = 1; s < NSIG; ++s) {
      if (::sigismember(&pending, s) == 1 && (::sigismember(set, s) == 1) == (how == SIG_UNBLOCK)) {
        dump_and_go_on();
        break;
      }
    }
  }
  return __real_sigprocmask(how, set, old);
}
}
