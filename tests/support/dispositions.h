// For the dispositions test: "MOMENT SIGNAL KIND FLAGS" for every signal not
// at its default action, KIND being "note" (the console and ending signals'
// handler, which only notes the signal), "ignored" or the handler's address.
#pragma once

#include <csignal>
#include <cstdio>

#include "platform/posix/console_events.h"

inline void print_dispositions(const char* moment) {
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_DFL) continue;
    if (old.sa_handler == SIG_IGN) {
      std::printf("%s %d ignored 0\n", moment, s);
    } else if (old.sa_handler == adequacy::platform::posix::note_signal_handler) {
      std::printf("%s %d note %x\n", moment, s, unsigned(old.sa_flags));
    } else {
      std::printf("%s %d %p %x\n", moment, s, reinterpret_cast<void*>(old.sa_handler), unsigned(old.sa_flags));
    }
  }
  std::fflush(stdout);
}
