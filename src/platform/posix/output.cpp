#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/console_events.h"
#include "platform/posix/errors.h"
#include "platform/posix/output.h"
#include "platform/posix/syscalls.h"

namespace adequacy::platform {

namespace posix {

// One meaning for EINTR, here alone: a signal came while the write (or the
// wait for room) had taken nothing yet. If it noted an event, nothing of the
// line went out, so the event is served now rather than after a reader that
// may never come; once part of the line is out the line is completed first. EAGAIN (a non-blocking
// descriptor that is full for the moment) waits for room, as a blocking
// write would.
WriteOutcome write_all_after(int fd, const char* bytes, std::size_t size, ssize_t written, int reason) {
  WriteOutcome outcome;
  for (;;) {
    if (written > 0) {
      outcome.taken += static_cast<std::size_t>(written);
      if (outcome.taken == size) return outcome;
    } else {
      if (written == 0) reason = EIO;  // nothing taken and no reason: an input/output error
      if (reason == EAGAIN || reason == EWOULDBLOCK) {
        pollfd room{fd, POLLOUT, 0};
        // A hang-up or an error on the descriptor is the next write's to
        // tell; a poll that fails itself fails the line with its reason.
        reason = sys.poll(&room, 1, -1) < 0 ? errno : 0;
      }
      if (reason == EINTR) {
        if (outcome.taken == 0) serve_if_noted();
      } else if (reason != 0) {
        outcome.reason = reason;
        return outcome;
      }
    }
    written = sys.write(fd, bytes + outcome.taken, size - outcome.taken);
    reason = written < 0 ? errno : 0;
  }
}

WriteOutcome write_all(int fd, const char* bytes, std::size_t size) {
  if (size == 0) return {};
  const ssize_t written = sys.write(fd, bytes, size);
  return write_all_after(fd, bytes, size, written, written < 0 ? errno : 0);
}

}  // namespace posix

namespace {
using posix::sys;

int fd_of(Handle handle) { return static_cast<int>(handle.value); }

bool is_regular(int fd) {
  struct stat info {};
  return sys.fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// A descriptor opened for appending (`>>`) writes every line at the file's
// end, whatever its offset says, and other writers may append at any
// moment: it is never cut, not even to take a failed line back, since no
// system call cuts only if nobody appended in between.
bool appends(int fd) {
  const int flags = sys.get_status_flags(fd);
  return flags != -1 && (flags & O_APPEND) != 0;
}

// A first line's older content: the file's size before it, where the line
// begins and the bytes it will overwrite. Lines are at most 82 bytes.
struct Overwritten {
  off_t start = 0;
  off_t old_size = 0;
  char bytes[128];
  std::size_t count = 0;
};

// A failed line on a disk file the program owns: what it overwrote is put
// back and what it added is cut, so the file ends where it did before the
// line. If that fails, the file keeps the part line; the line's failure is
// reported all the same.
void take_back(int fd, const Overwritten& before, std::size_t taken) {
  const std::size_t restore = std::min(before.count, taken);
  for (std::size_t done = 0; done < restore;) {
    const ssize_t n = sys.pwrite(fd, before.bytes + done, restore - done, before.start + static_cast<off_t>(done));
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (before.start + static_cast<off_t>(taken) > before.old_size &&
      sys.ftruncate(fd, std::max(before.old_size, before.start)) != 0) {
    return;
  }
  sys.lseek(fd, before.start, SEEK_SET);
}
}  // namespace

Handle standard_output() { return Handle{STDOUT_FILENO}; }

bool is_disk_file(Handle handle) { return is_regular(fd_of(handle)); }

namespace {
// A line's outcome: a failed line on a disk file the program writes alone is
// taken back; anywhere else the part stays.
Status line_status(int fd, const posix::WriteOutcome& outcome, Writers writers) {
  if (outcome.reason == 0) return std::nullopt;
  if (outcome.taken > 0 && writers == Writers::program_alone && is_regular(fd) && !appends(fd)) {
    // The line began `taken` bytes before the position.
    const off_t end = sys.lseek(fd, 0, SEEK_CUR);
    if (end >= 0) {
      Overwritten appended;
      appended.start = end - static_cast<off_t>(outcome.taken);
      appended.old_size = appended.start;
      take_back(fd, appended, outcome.taken);
    }
  }
  return posix::from_errno(outcome.reason);
}
}  // namespace

Status write_line(Handle handle, const char* bytes, std::size_t size, Writers writers) {
  const int fd = fd_of(handle);
  return line_status(fd, posix::write_all(fd, bytes, size), writers);
}

// Out of the path of every record (held_write.h).
bool posix::complete_held_line(HeldLines& lines, const char* bytes, std::size_t size, ssize_t written) {
  // Nothing has run since the write: errno is still its own.
  const int reason = written < 0 ? errno : 0;
  const int fd = fd_of(lines.handle);
  const Status status = line_status(fd, posix::write_all_after(fd, bytes, size, written, reason), lines.writers);
  posix::serve_if_noted();
  if (status) lines.failure = *status;
  return !status;
}

Status write_first_line(Handle handle, const char* bytes, std::size_t size, Writers writers) {
  const int fd = fd_of(handle);
  struct stat info {};
  // What the destination is cannot be told: nothing is written, rather than
  // a line that may leave older content showing through after it.
  if (sys.fstat(fd, &info) != 0) return posix::from_errno(errno);
  // A device, a pipe or a terminal is not cut, as the shell's own `>` does
  // not cut one: nothing was there to keep. Nor is a file opened for
  // appending: at its end nothing older can show through.
  if (!S_ISREG(info.st_mode) || appends(fd)) return write_line(handle, bytes, size, writers);
  // A failed line is taken back, and what it overwrote put back, only on a
  // file the program writes alone; on a shared one it stays as far as it got.
  const bool own = writers == Writers::program_alone;
  Overwritten before;
  before.old_size = info.st_size;
  before.start = sys.lseek(fd, 0, SEEK_CUR);
  if (before.start < 0) return posix::from_errno(errno);
  if (own && before.start < info.st_size) {
    // A descriptor opened for writing only cannot read it: nothing to put back.
    const ssize_t n = sys.pread(fd, before.bytes, std::min(size, sizeof before.bytes), before.start);
    before.count = n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  const posix::WriteOutcome outcome = posix::write_all(fd, bytes, size);
  if (outcome.reason != 0) {
    if (own) take_back(fd, before, outcome.taken);
    return posix::from_errno(outcome.reason);
  }
  // What the file held beyond the line before it is gone. Only that: a
  // file that ends at the line or before needs no cut, and bytes another
  // writer of a shared file adds meanwhile (`make -j > log`) lie past what
  // the file held, so a cut would take them and the next write would leave
  // a hole. No system call cuts only if nobody wrote, so a file that has
  // grown since is not cut either.
  // A descriptor open for writing alone is a shell's `>` (or the like),
  // which emptied the file at its open: what lies beyond the line now is
  // other writers' lines, never older content, and stays.
  const int flags = sys.get_status_flags(fd);
  if (flags != -1 && (flags & O_ACCMODE) == O_WRONLY) return std::nullopt;
  // A look or a cut that is refused fails the line as its write would: the
  // bytes it overwrote are put back, so the older file stays whole.
  const auto refused = [&](int reason) {
    if (own) take_back(fd, before, size);
    return posix::from_errno(reason);
  };
  const off_t position = sys.lseek(fd, 0, SEEK_CUR);
  if (position < 0) return refused(errno);
  if (position >= info.st_size) return std::nullopt;
  struct stat now {};
  if (sys.fstat(fd, &now) != 0) return refused(errno);
  if (now.st_size != info.st_size) return std::nullopt;
  if (sys.ftruncate(fd, position) != 0) return refused(errno);
  return std::nullopt;
}

Status close(Handle handle) {
  // After EINTR the descriptor is closed all the same (Linux): no failure.
  if (sys.close(fd_of(handle)) != 0 && errno != EINTR) return posix::from_errno(errno);
  return std::nullopt;
}

void write_standard_error(const char* bytes, std::size_t size) {
  // Nothing to report if it fails.
  posix::write_all(STDERR_FILENO, bytes, size);
}

}  // namespace adequacy::platform
