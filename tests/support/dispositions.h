// For tools/signal-safety-check --dispositions: "MOMENT anchor ADDRESS 0"
// (this function's address tells where the program was loaded), then
// "MOMENT SIGNAL HANDLER FLAGS" for every signal not at its default action.
#pragma once

#include <csignal>
#include <cstdio>

inline void print_dispositions(const char* moment) {
  std::printf("%s anchor %p 0\n", moment, reinterpret_cast<void*>(&print_dispositions));
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_DFL) continue;
    if (old.sa_handler == SIG_IGN) std::printf("%s %d SIG_IGN 0\n", moment, s);
    else std::printf("%s %d %p %x\n", moment, s, reinterpret_cast<void*>(old.sa_handler), unsigned(old.sa_flags));
  }
  std::fflush(stdout);
}
