#include <windows.h>

#include "platform/platform.h"

namespace adequacy::platform {

std::size_t system_message(SystemError error, char* out, std::size_t capacity) {
  // The system's texts end with their own CR LF.
  return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error.code, 0, out,
                        static_cast<DWORD>(capacity), nullptr);
}

}  // namespace adequacy::platform
