#include "platform/posix/errors.h"

#include <cerrno>
#include <cstring>

namespace adequacy::platform {
namespace posix {

SystemError from_errno(int native) {
  std::uint32_t code = error_code::unmapped;
  switch (native) {
    case ENOENT: code = error_code::file_not_found; break;
    case ENOTDIR: code = error_code::path_not_found; break;
    case EMFILE:
    case ENFILE: code = error_code::too_many_open_files; break;
    case EACCES:
    case EPERM:
    case EISDIR: code = error_code::access_denied; break;
    case EROFS: code = error_code::write_protect; break;
    case EEXIST: code = error_code::file_exists; break;
    case ELOOP: code = error_code::invalid_name; break;
    case ENAMETOOLONG: code = error_code::filename_exceeds_range; break;
    case EWOULDBLOCK: code = error_code::sharing_violation; break;
    default: break;
  }
  return SystemError{code, native};
}

}  // namespace posix

std::size_t system_message(SystemError error, char* out, std::size_t capacity) {
  char text[256];
  // The GNU strerror_r may return a static string instead of filling `text`.
  const char* message = strerror_r(error.native, text, sizeof text);
  const std::size_t length = std::strlen(message);
  if (message[0] == '\0' || length + 2 > capacity) return 0;
  std::memcpy(out, message, length);
  // The system's texts bring their own line end.
  out[length] = '\r';
  out[length + 1] = '\n';
  return length + 2;
}

}  // namespace adequacy::platform
