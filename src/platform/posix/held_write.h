// The path of every record, inline where it is called: one write, one look
// at what it took, and the release's one look for a noted event.
// Anything else (a part taken, an interruption, a failure) goes on out of
// line, as write_line does.
#pragma once

#include <cstddef>

#include "platform/posix/console_events.h"
#include "platform/posix/syscalls.h"

namespace adequacy::platform {

namespace posix {
// The rest of a held line whose first write did not take it whole, then the
// release. True when the line went out whole. It reads the handle and the
// writers from `lines` itself: across the write, the path of every record
// keeps only where the lines go and the line.
[[gnu::noinline, gnu::cold]] bool complete_held_line(HeldLines& lines, const char* bytes, std::size_t size,
                                                     ssize_t written);
}  // namespace posix

inline bool write_line_held(HeldLines& lines, const char* bytes, std::size_t size) {
  const ssize_t written = posix::sys.write(static_cast<int>(lines.handle.value), bytes, size);
  if (written != static_cast<ssize_t>(size)) [[unlikely]] return posix::complete_held_line(lines, bytes, size, written);
  posix::serve_if_noted();
  return true;
}

}  // namespace adequacy::platform
