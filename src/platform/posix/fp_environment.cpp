#include <cfenv>
#include <xmmintrin.h>

#include "platform/platform.h"

namespace adequacy::platform {

void set_startup_fp_mode() {
  std::fesetround(FE_TONEAREST);
  fedisableexcept(FE_ALL_EXCEPT);
  // Subnormals are kept as they are: flush-to-zero and denormals-are-zero off.
  // On x86-64 every double operation already rounds to 53 bits.
  _mm_setcsr(_mm_getcsr() & ~(0x8000u | 0x0040u));
  std::feclearexcept(FE_ALL_EXCEPT);
}

void install_study_fp_policy() {
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_UNDERFLOW);
}

}  // namespace adequacy::platform
