// The Windows unit tests' second role: a child that runs one case of the
// ending's table (tests/windows/ending_seam_test.cpp), started by the test.
#pragma once

namespace adequacy {
int run_ending_child(int argc, wchar_t** argv);
}
