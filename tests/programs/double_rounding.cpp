// A test-only program: whether arithmetic, as the program sets it up at
// start, rounds every double operation to 53 bits before a result is stored
// in single precision. Where the FPU computes in wider registers (the x87,
// the 68881), a sum of products held in them and converted straight to
// single is rounded twice otherwise. Prints the single results in
// hexadecimal, one a line.
#include <cstdio>

#include "platform/platform.h"

namespace {
// Volatile, so that the compiler folds nothing.
volatile double a = 1.0 + 0x1p-30;
volatile double c = 0x1p-24 - 0x1p-29;
}  // namespace

int main() {
  adequacy::platform::set_startup_fp_mode();
  // a * a = 1 + 2^-29 + 2^-60 exactly; as a double 1 + 2^-29, and the sum
  // 1 + 2^-24, halfway between two singles: 1 (the even one). Kept wider,
  // the sum is just above halfway and becomes 1 + 2^-23.
  const float sum = static_cast<float>(a * a + c);
  const float difference = static_cast<float>(-(a * a) - c);
  std::printf("%a\n%a\n", static_cast<double>(sum), static_cast<double>(difference));
  return 0;
}
