// The signal-safety check's fixture: a handler writes a number directly and
// through one indirect call, a second calls the exempt report. Each case
// (FIXTURE_CASE, and the macro of its name) adds one fault; other cases'
// code is compiled out. "dispositions" prints what it installed.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

#include "dispositions.h"
#include "install.hpp"

constexpr bool is(std::string_view name) { return name == FIXTURE_CASE; }

namespace {
void noisy_report(int n) { std::printf("%d\n", n); }
void write_digit(int n) { const char digit = static_cast<char>('0' + n % 10); (void)!::write(2, &digit, 1); }
}  // namespace
// Not static and set in main: the compiler cannot make the calls direct.
void (*report)(int), (*undeclared)(int), (*handlers[2])(int), (*fault_report)(int), (*other_report)(int);
void (*chosen_report)(int), (*kept_handler)(int);
void (*initial_report)(int) = is("INITIALISED") ? noisy_report : nullptr;
void (**report_slot)(int) = nullptr;  // and set through it:
[[gnu::noinline]] void set_through_slot(void (*f)(int)) { *report_slot = f; }
struct Sink { virtual void put(int n) { std::printf("%d\n", n); } } noisy_sink, *sink = &noisy_sink;
thread_local int depth = 0;
void loud_report(int n);  // in another file (NAMESAKE); a quiet namesake is here
namespace twin { [[gnu::noinline]] void loud_report(int n) { (void)!::write(2, &n, 1); } }
#if defined(IFUNC_REACHED) || defined(IFUNC_UNREACHED)
[[gnu::target_clones("avx2", "default")]]
#endif
[[gnu::noinline]] int clone_sum(int n) { return n + 1; }
#ifdef SIZELESS_SYMBOL
asm(".pushsection .text.fixture_sizeless,\"ax\",@progbits\n.globl fixture_sizeless\n"
    ".type fixture_sizeless,@function\nfixture_sizeless:\n\tjmp malloc@PLT\n.popsection");
#endif
#ifdef LOCAL_LABEL
// Code at a label 8 bytes into a section, where a symbol also starts.
asm(".pushsection .text.fixture_local,\"ax\",@progbits\nfixture_first:\n\tret\n\t.fill 7,1,0x90\n"
    "fixture_labelled:\n.Lfixture_local:\n\tjmp malloc@PLT\n.popsection");
#endif

namespace {
void fault_stand_in(int n) { std::printf("fault %d\n", n); }
void on_winch(int n) { std::printf("%d\n", n); }
void report_number(int n) {
  char text[16];
  if constexpr (is("INDIRECT_SNPRINTF")) (void)!::write(2, text, static_cast<size_t>(std::snprintf(text, 16, "%d", n)));
  write_digit(n);
}

void on_signal(int n) {
  char text[16];
  if constexpr (is("DIRECT_SNPRINTF")) (void)!::write(2, text, static_cast<size_t>(std::snprintf(text, 16, "%d", n)));
  report(n);
  if constexpr (is("UNDECLARED_CALL")) handlers[n & 1](n);
  if constexpr (is("TWO_ON_ONE_LINE")) report(n), undeclared(n);
  if constexpr (is("INITIALISED")) initial_report(n);
  if constexpr (is("VIRTUAL_CALL")) sink->put(n);
  if constexpr (is("THREAD_LOCAL")) ++depth;
  if constexpr (is("INLINE_ASM")) asm volatile("call malloc@PLT");
  if constexpr (is("INDIRECT_ASM")) asm volatile("call *%0" : : "r"(report));
#ifdef SIZELESS_SYMBOL
  asm volatile("call fixture_sizeless");
#endif
#ifdef LOCAL_LABEL
  asm volatile("call .Lfixture_local");
#endif
  if constexpr (is("FORK")) if (n == 99) (void)fork();
  if constexpr (is("EXEMPT_ON_ANOTHER_PATH")) fault_report(n);
  if constexpr (is("NAMESAKE")) twin::loud_report(n);
  if constexpr (is("IFUNC_REACHED")) write_digit(clone_sum(n));
  if constexpr (is("FORTIFIED_PRINTF")) std::printf("%d\n", n);
}

void on_fault(int n) {
  chosen_report = is("EXEMPT_MIXED") && n > 3 ? other_report : fault_report;
  chosen_report(n);
}
void on_alarm(int n) { noisy_report(n); }
}  // namespace
namespace winch { void on_signal(int n) { std::printf("%d\n", n); } }

// Not an installer: each case here fails the check's reading of the code.
[[gnu::noinline]] void install_elsewhere() {
  auto install = &signal;
  if constexpr (is("SIGNAL_THROUGH_POINTER")) install(SIGWINCH, on_winch);
  if constexpr (is("RAW_SYSTEM_CALL")) {
    struct { void (*handler)(int); unsigned long flags; void (*restorer)(); unsigned long mask; } raw {};
    void (*h)(int) = on_winch;
    std::memcpy(&raw.handler, &h, sizeof h);
    syscall(SYS_rt_sigaction, SIGWINCH, &raw, nullptr, 8);
  }
  if constexpr (is("HANDLER_ADDRESS_ELSEWHERE")) kept_handler = on_signal;
}

int main(int argc, char** argv) {
  report = report_number;
  fault_report = fault_stand_in;
  if constexpr (is("EXEMPT_MIXED")) other_report = write_digit;
  if constexpr (is("NAMESAKE")) report = loud_report;
  static void (**slot)(int) = &report;
  if constexpr (is("ESCAPED_BY_INITIALISER")) *slot = noisy_report;
  if constexpr (is("ESCAPED_BY_STATEMENT")) report_slot = &report, set_through_slot(noisy_report);
  if constexpr (is("REPOINTED")) report = noisy_report;
  if constexpr (is("TWO_ON_ONE_LINE")) undeclared = noisy_report;
  if constexpr (is("IFUNC_UNREACHED")) if (clone_sum(argc) == 99) return 1;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = on_fault;
  sigaction(SIGSEGV, &action, nullptr);
  if constexpr (is("SECOND_NAMESAKE_HANDLER")) action.sa_handler = winch::on_signal, sigaction(SIGWINCH, &action, nullptr);
  if constexpr (is("CONST_INITIALISER")) {
    static const struct sigaction alarm_action = {{on_alarm}};
    sigaction(SIGALRM, &alarm_action, nullptr);
  }
  if constexpr (is("ADDRESS_OF")) action.sa_handler = &on_alarm, sigaction(SIGALRM, &action, nullptr);
  if constexpr (is("CONDITIONAL")) action.sa_handler = argc > 3 ? on_alarm : on_signal, sigaction(SIGALRM, &action, nullptr);
  if constexpr (is("SIGSET")) sigset(SIGALRM, on_alarm);
  if constexpr (is("HEADER_INSTALL")) install_alarm();
  install_elsewhere();
  if (argc > 1 && std::strcmp(argv[1], "dispositions") == 0) return print_dispositions("started"), 0;
  pause();
}
