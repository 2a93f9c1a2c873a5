// The Windows unit tests, or, started with --ending-child, one case of the
// ending's table run in a process of its own.
#include <gtest/gtest.h>

#include <cwchar>

#include "ending_child.h"

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wcscmp(argv[1], L"--ending-child") == 0) return adequacy::run_ending_child(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
