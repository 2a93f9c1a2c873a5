#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/console_events.h"
#include "platform/posix/errors.h"

namespace adequacy::platform {

namespace {
int fd_of(Handle handle) { return static_cast<int>(handle.value); }

bool is_regular(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

struct Outcome {
  std::size_t taken;  // bytes the system took
  int reason;         // errno of the write that failed, 0 when all went out
  // The parts of a line written in several calls follow each other. On a
  // descriptor opened for appending another writer's line may come between
  // them; each part's place is asked for only when there are parts.
  bool in_one_piece = true;
};

// The whole line from the current position: a write that takes only part of
// it is followed by a write of the rest, as a pipe or terminal may need.
Outcome write_all(int fd, const char* bytes, std::size_t size) {
  Outcome outcome{0, 0};
  off_t part_end = -1;
  while (outcome.taken < size) {
    const ssize_t written = ::write(fd, bytes + outcome.taken, size - outcome.taken);
    if (written > 0) {
      if (outcome.taken > 0 || static_cast<std::size_t>(written) < size) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (outcome.taken > 0 && (end < 0 || end - written != part_end)) outcome.in_one_piece = false;
        part_end = end;
      }
      outcome.taken += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) {
      // A console event interrupted a write that waited for a reader.
      posix::serve_held_event();
      continue;
    }
    // Nothing taken, and no reason given: an input/output error.
    outcome.reason = written < 0 ? errno : EIO;
    return outcome;
  }
  return outcome;
}

// A first line's older content: the file's size before it, where the line
// begins and the bytes it will overwrite. Lines are at most 82 bytes.
struct Overwritten {
  off_t start = 0;
  off_t old_size = 0;
  char bytes[128];
  std::size_t count = 0;
};

// A descriptor opened for appending (`>>`) writes every line at the file's
// end, whatever its offset says, and so does pwrite on it.
bool appends(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_APPEND) != 0;
}

// A failed line on a disk file: what it overwrote is put back and what it
// added is cut, so the file ends where it did before the line. If the cut
// fails, the file keeps the part line, and the line's failure is reported.
void take_back(int fd, const Overwritten& before, std::size_t taken) {
  const std::size_t restore = std::min(before.count, taken);
  for (std::size_t done = 0; done < restore;) {
    const ssize_t n = ::pwrite(fd, before.bytes + done, restore - done, before.start + static_cast<off_t>(done));
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (before.start + static_cast<off_t>(taken) > before.old_size &&
      ::ftruncate(fd, std::max(before.old_size, before.start)) != 0) {
    return;
  }
  ::lseek(fd, before.start, SEEK_SET);
}

// A failed line on a descriptor opened for appending, whose part ends at
// `end`: cut off only while the file still ends there and the part is one
// piece. Once another writer has appended after it (or between its parts),
// the part line stays: cutting it would take that writer's lines too.
void take_back_appended(int fd, off_t end, const Outcome& outcome) {
  struct stat info {};
  if (end < 0 || !outcome.in_one_piece || ::fstat(fd, &info) != 0 || info.st_size != end) return;
  // If the cut fails the part line stays; the line's failure is reported
  // all the same.
  if (::ftruncate(fd, end - static_cast<off_t>(outcome.taken)) != 0) return;
}
}  // namespace

Handle standard_output() { return Handle{STDOUT_FILENO}; }

bool is_disk_file(Handle handle) { return is_regular(fd_of(handle)); }

Status write_line(Handle handle, const char* bytes, std::size_t size) {
  const int fd = fd_of(handle);
  const Outcome outcome = write_all(fd, bytes, size);
  if (outcome.reason == 0) return std::nullopt;
  if (outcome.taken > 0 && is_regular(fd)) {
    // The line went at the end: it began `taken` bytes before the position
    // (which follows the file's end on a descriptor opened for appending).
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (appends(fd)) {
      take_back_appended(fd, end, outcome);
    } else if (end >= 0) {
      Overwritten appended;
      appended.start = end - static_cast<off_t>(outcome.taken);
      appended.old_size = appended.start;
      take_back(fd, appended, outcome.taken);
    }
  }
  return posix::from_errno(outcome.reason);
}

Status write_first_line(Handle handle, const char* bytes, std::size_t size) {
  const int fd = fd_of(handle);
  struct stat info {};
  // A device, a pipe or a terminal is not cut, as the shell's own `>` does
  // not cut one: nothing was there to keep. Nor is a file opened for
  // appending (`>>`): at its end nothing older can show through, and the
  // lines other writers append must stay (an append-only file refuses the
  // cut anyway).
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || appends(fd)) return write_line(handle, bytes, size);
  Overwritten before;
  before.old_size = info.st_size;
  before.start = ::lseek(fd, 0, SEEK_CUR);
  if (before.start < 0) return write_line(handle, bytes, size);
  if (before.start < info.st_size) {
    // A descriptor opened for writing only cannot read it: nothing to put back.
    const ssize_t n = ::pread(fd, before.bytes, std::min(size, sizeof before.bytes), before.start);
    before.count = n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  const Outcome outcome = write_all(fd, bytes, size);
  if (outcome.reason != 0) {
    take_back(fd, before, outcome.taken);
    return posix::from_errno(outcome.reason);
  }
  // Whatever the file held after the line is gone.
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(fd, position) != 0) return posix::from_errno(errno);
  return std::nullopt;
}

Status close(Handle handle) {
  if (::close(fd_of(handle)) != 0 && errno != EINTR) return posix::from_errno(errno);
  return std::nullopt;
}

void write_standard_error(const char* bytes, std::size_t size) {
  // Completed as the other outputs are: an event that interrupts a report
  // waiting on a full pipe or a stopped terminal (its handler comes back:
  // the run is already ending) must not cut it short. Nothing else is done
  // here, so this is safe inside a signal handler.
  std::size_t taken = 0;
  while (taken < size) {
    const ssize_t written = ::write(STDERR_FILENO, bytes + taken, size - taken);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
    } else if (!(written < 0 && errno == EINTR)) {
      return;
    }
  }
}

}  // namespace adequacy::platform
