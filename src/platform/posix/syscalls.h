// Every system call the POSIX backend makes for its outputs and files, and
// for the ending's signal mask and the events' set-up, goes through this one table, so a test can
// make any of them fail, take part of a line or be interrupted at a chosen
// moment.
//
// In the program the table is a constant: every call through it is compiled
// as a direct call of the system's own, and no code can re-point it. Only
// the tests' build of the library (ADEQUACY_SYSCALL_SEAM) reads a table
// that can be changed, defined by a test-only object; the calls through it
// stay async-signal-safe as the system's own are.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace adequacy::platform::posix {

struct Syscalls {
  ssize_t (*write)(int fd, const void* bytes, size_t size);
  ssize_t (*pread)(int fd, void* bytes, size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* bytes, size_t size, off_t offset);
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* info);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
  int (*flock)(int fd, int operation);
  int (*get_status_flags)(int fd);  // fcntl(fd, F_GETFL)
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old);
  int (*sigaction)(int signal_number, const struct sigaction* action, struct sigaction* old);
};

namespace fixed_forms {
// open and fcntl take their last argument as `...`: fixed forms here.
inline int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
inline int get_status_flags(int fd) { return ::fcntl(fd, F_GETFL); }
}  // namespace fixed_forms

// The system's own calls.
inline constexpr Syscalls system_calls = {
    ::write,  ::pread,      ::pwrite,  fixed_forms::open_file, ::close, ::fstat, ::lseek, ::ftruncate,
    ::flock,  fixed_forms::get_status_flags, ::poll, ::sigprocmask, ::sigaction};

#ifdef ADEQUACY_SYSCALL_SEAM
// The table in use, which a test replaces entry by entry: system_calls until
// it does.
extern Syscalls sys;
#else
// The table in use: the system's own, for good.
inline constexpr const Syscalls& sys = system_calls;
#endif

}  // namespace adequacy::platform::posix
