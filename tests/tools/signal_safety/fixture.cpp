// A program for the signal-safety check's own test. Its handler writes a
// number directly and through one indirect call; each macro puts one fault
// on that path.
#include <csignal>
#include <cstdio>
#include <unistd.h>

// Not static and set in main: the compiler cannot turn the call into a
// direct one.
void (*report)(int) = nullptr;
void (*undeclared)(int) = nullptr;

namespace {
void write_digit(int n) {
  const char digit = static_cast<char>('0' + n % 10);
  (void)!::write(2, &digit, 1);
}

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
  undeclared(n);
#endif
}
}  // namespace

int main() {
  report = report_number;
  undeclared = write_digit;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigaction(SIGINT, &action, nullptr);
  pause();
}
