// The Windows unit tests, or, started with --ending-child, one case of the
// ending's table run in a process of its own.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cwchar>

#include "ending_child.h"

int main(int argc, char** argv) {
  int wide_count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  if (wide != nullptr && wide_count > 1 && std::wcscmp(wide[1], L"--ending-child") == 0) {
    return adequacy::run_ending_child(wide_count, wide);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
