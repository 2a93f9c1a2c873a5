#include <float.h>

#include "platform/platform.h"

namespace adequacy::platform {

void set_startup_fp_mode() {
  unsigned int control = 0;
  _clearfp();
  _controlfp_s(&control, _RC_NEAR, _MCW_RC);
#if !defined(_WIN64)
  // The x87 unit rounds every significand to 53 bits; x64 has no such field.
  _controlfp_s(&control, _PC_53, _MCW_PC);
#endif
  _controlfp_s(&control, _DN_SAVE, _MCW_DN);
  _controlfp_s(&control, _MCW_EM, _MCW_EM);
}

void install_study_fp_policy() {
  unsigned int control = 0;
  _clearfp();
  _controlfp_s(&control, _MCW_EM & ~static_cast<unsigned int>(_EM_UNDERFLOW), _MCW_EM);
}

}  // namespace adequacy::platform
