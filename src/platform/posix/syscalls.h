// Every system call the POSIX backend makes for its outputs and files, and
// for the ending's signal mask, goes through this one table, so a test can make any of them fail, take part of
// a line or be interrupted at a chosen moment. The entries are plain
// function pointers, set before main and replaced only by tests; the calls
// through them stay async-signal-safe as the system's own are.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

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
};

// The system's own calls.
extern const Syscalls system_calls;
// The table in use: system_calls unless a test replaced it.
extern Syscalls sys;

}  // namespace adequacy::platform::posix
