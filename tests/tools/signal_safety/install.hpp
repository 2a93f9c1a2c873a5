// A handler installed from a header.
#pragma once
#include <csignal>
#include <cstdio>

inline void on_header_alarm(int n) { std::printf("%d\n", n); }
inline void install_alarm() { std::signal(SIGALRM, on_header_alarm); }
