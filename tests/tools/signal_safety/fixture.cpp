// A program for the signal-safety check's own test. Its handler writes a
// number directly and through one indirect call; a second one calls the
// report the rules exempt. Each macro puts one fault on a handler's path, or
// installs a handler the rules do not name.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#ifdef HEADER_INSTALL
#include "install.hpp"
#endif

// Not static and set in main: the compiler cannot turn the call into a
// direct one.
void (*report)(int) = nullptr;
void (*undeclared)(int) = nullptr;
void (*handlers[2])(int) = {};

// A sink the handler writes through a virtual call: one class of it is
// quiet, another prints.
struct Sink {
  virtual void put(int n) = 0;
};
Sink* sink = nullptr;

#ifdef THREAD_LOCAL
thread_local int depth = 0;
#endif

namespace {
void noisy_report(int n);
}
// Set once, by its initialiser.
void (*initial_report)(int) = noisy_report;
// The report the rules exempt on the fault path, and another pointer.
void (*fault_report)(int) = nullptr;
void (*other_report)(int) = nullptr;
void (*chosen_report)(int) = nullptr;

#ifdef ESCAPED_BY_INITIALISER
// A pointer to the pointer, visible outside: it may be set through it.
void (**report_slot)(int) = &report;
#endif
#ifdef ESCAPED_BY_STATEMENT
void (**report_slot)(int) = nullptr;
[[gnu::noinline]] void set_through_slot(void (*f)(int)) { *report_slot = f; }
#endif
#ifdef NAMESAKE
// Defined in another file; a quiet namesake of it is here.
void loud_report(int n);
namespace twin {
[[gnu::noinline]] void loud_report(int n) { (void)!::write(2, &n, 1); }
}  // namespace twin
#endif
#ifdef SIZELESS_SYMBOL
// A function the assembler knows without a size.
asm(".pushsection .text.fixture_sizeless,\"ax\",@progbits\n.globl fixture_sizeless\n"
    ".type fixture_sizeless,@function\nfixture_sizeless:\n\tjmp malloc@PLT\n.popsection");
#endif
#ifdef LOCAL_LABEL
// Code at a label local to a section of its own.
asm(".pushsection .text.fixture_local,\"ax\",@progbits\n.Lfixture_local:\n\tjmp malloc@PLT\n.popsection");
#endif

namespace {
void write_digit(int n) {
  const char digit = static_cast<char>('0' + n % 10);
  (void)!::write(2, &digit, 1);
}

void noisy_report(int n) { std::printf("%d\n", n); }

struct Quiet : Sink {
  void put(int n) override { write_digit(n); }
};
struct Loud : Sink {
  void put(int n) override { std::printf("%d\n", n); }
};

void report_number(int n) {
#ifdef INDIRECT_SNPRINTF
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", n);
  (void)!::write(2, text, static_cast<size_t>(length));
#else
  write_digit(n);
#endif
}

void on_signal(int n) {
#ifdef DIRECT_SNPRINTF
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", n);
  (void)!::write(2, text, static_cast<size_t>(length));
#endif
  report(n);
#ifdef UNDECLARED_CALL
  handlers[n & 1](n);
#endif
#ifdef TWO_ON_ONE_LINE
  report(n), undeclared(n);  // report( is the call the rules once declared
#endif
#ifdef INITIALISED
  initial_report(n);
#endif
#ifdef VIRTUAL_CALL
  sink->put(n);
#endif
#ifdef THREAD_LOCAL
  ++depth;
#endif
#ifdef INLINE_ASM
  asm volatile("call malloc@PLT");
#endif
#ifdef SIZELESS_SYMBOL
  asm volatile("call fixture_sizeless");
#endif
#ifdef LOCAL_LABEL
  asm volatile("call .Lfixture_local");
#endif
#ifdef FORK
  if (n == 99) (void)fork();
#endif
#ifdef EXEMPT_ON_ANOTHER_PATH
  fault_report(n);
#endif
#ifdef NAMESAKE
  twin::loud_report(n);
#endif
}

void on_fault(int n) {
#ifdef EXEMPT_MIXED
  chosen_report = n > 3 ? fault_report : other_report;
  chosen_report(n);
#else
  fault_report(n);
#endif
}

#ifdef SECOND_NAMESAKE_HANDLER
}  // namespace
namespace winch {
void on_signal(int n) { std::printf("%d\n", n); }
}  // namespace winch
namespace {
#endif

void on_alarm(int n) { noisy_report(n); }
}  // namespace

int main(int argc, char**) {
  report = report_number;
  undeclared = write_digit;
  fault_report = noisy_report;
  other_report = write_digit;
#ifdef NAMESAKE
  report = loud_report;
#endif
#ifdef ESCAPED_BY_STATEMENT
  report_slot = &report;
  set_through_slot(noisy_report);
#endif
#ifdef REPOINTED
  report = noisy_report;
#endif
#ifdef TWO_ON_ONE_LINE
  undeclared = noisy_report;
#endif
  static Quiet quiet;
  static Loud loud;
  sink = &quiet;
  if (argc > 5) sink = &loud;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = on_fault;
  sigaction(SIGSEGV, &action, nullptr);
#ifdef SECOND_NAMESAKE_HANDLER
  action.sa_handler = winch::on_signal;
  sigaction(SIGWINCH, &action, nullptr);
#endif
#ifdef CONST_INITIALISER
  static const struct sigaction alarm_action = {{on_alarm}};
  sigaction(SIGALRM, &alarm_action, nullptr);
#endif
#ifdef ADDRESS_OF
  action.sa_handler = &on_alarm;
  sigaction(SIGALRM, &action, nullptr);
#endif
#ifdef CONDITIONAL
  action.sa_handler = argc > 3 ? on_alarm : on_signal;
  sigaction(SIGALRM, &action, nullptr);
#endif
#ifdef SIGSET
  sigset(SIGALRM, on_alarm);
#endif
#ifdef HEADER_INSTALL
  install_alarm();
#endif
  pause();
}
