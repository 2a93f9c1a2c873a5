// Writing a whole line within the POSIX backend, shared by both output
// streams and by standard error.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace adequacy::platform::posix {

struct WriteOutcome {
  std::size_t taken = 0;  // bytes the system took
  int reason = 0;         // errno of the write that failed; 0 when all went out
};

// Signal-safe. The whole of `bytes` from the current position: a write that
// takes only part is followed by one for the rest, an interrupted one is
// tried again, a full non-blocking descriptor is waited on.
WriteOutcome write_all(int fd, const char* bytes, std::size_t size);
// The same, after a first write that returned `written` (with errno
// `reason` when it failed).
WriteOutcome write_all_after(int fd, const char* bytes, std::size_t size, ssize_t written, int reason);

}  // namespace adequacy::platform::posix
