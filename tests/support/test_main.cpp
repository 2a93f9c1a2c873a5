// The entry of the POSIX test programs: every signal at its default action
// and none blocked, whatever the parent left (a script's background job
// ignores SIGINT and SIGQUIT, nohup SIGHUP), so the program under test
// installs its handlers as it does when a shell starts it.
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
  // Only an ignored signal outlives an exec; a handler here is this
  // program's own (a sanitizer's run-time) and stays.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction inherited {};
    if (::sigaction(s, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      ::sigaction(s, &default_action, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
