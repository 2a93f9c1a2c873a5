// The path of every record, inline where it is called: the hold, one write,
// one look at what it took, the release with its one look for a noted event.
// Anything else (a part taken, an interruption, a failure) goes on out of
// line, as write_line does.
#pragma once

#include <cerrno>
#include <cstddef>

#include "platform/posix/console_events.h"
#include "platform/posix/syscalls.h"

namespace adequacy::platform {

namespace posix {
// The rest of a held line whose first write did not take it whole, then the
// release. True when the line went out whole.
[[gnu::noinline, gnu::cold]] bool complete_held_line(int fd, const char* bytes, std::size_t size, ssize_t written,
                                                     int reason, Writers writers, SystemError& failure);
}  // namespace posix

inline bool write_line_held(Handle handle, const char* bytes, std::size_t size, Writers writers,
                            SystemError& failure) {
  const int fd = static_cast<int>(handle.value);
  posix::hold_events();
  const ssize_t written = posix::sys.write(fd, bytes, size);
  if (written != static_cast<ssize_t>(size)) [[unlikely]] {
    return posix::complete_held_line(fd, bytes, size, written, written < 0 ? errno : 0, writers, failure);
  }
  posix::release_events();
  return true;
}

}  // namespace adequacy::platform
