/*
 * Runs a program as a child process under chosen conditions and returns what it wrote and how it
 * ended, with helpers for the signals, terminals and files such runs use. run_child makes the
 * pipes or terminal before the fork; the child sets up its session, directory, descriptors, user,
 * signals and limits, in an order where later steps take away what earlier ones need, then
 * executes the program. The parent reads both streams to their end and only then reaps the child.
 */
#include "child.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <stdexcept>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <algorithm>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace adequacy::testing {

namespace {
constexpr uid_t nobody = 65534;

// Leaves by _exit, so that the exit handlers and stdio buffers copied from the test process do not
// run a second time. The message goes to descriptor 2: the test process's own until the child's
// dup2, the captured stream after it.
[[noreturn]] void child_fails(const char* what) {
  const std::string message = std::string("child setup failed: ") + what + ": " + std::strerror(errno) + "\n";
  (void)!::write(2, message.data(), message.size());
  ::_exit(127);
}

// Fills the pipe whose write end is `fd` until it takes no more; the count.
std::size_t fill_pipe(int fd) {
  // The flags belong to the open pipe, which the child will share, so they are put back
  // afterwards: the child's writes then block on the full pipe instead of failing.
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  static const std::string filler(4096, 'f');
  std::size_t filled = 0;
  // A non-blocking write of 4096 bytes to a pipe goes in whole or not at all. With Linux's usual
  // 64 KiB pipe sixteen succeed, the next fails with EAGAIN, and the count is 65536.
  for (;;) {
    const ssize_t n = ::write(fd, filler.data(), filler.size());
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::fcntl(fd, F_SETFL, flags);
  return filled;
}
}  // namespace

// Uses the raw system call because sigqueue() would set the code to SI_QUEUE itself. Linux refuses
// a code of zero or above aimed at another process, and the result is then false.
bool queue_signal(int pid, int signal_number, int code) {
  siginfo_t info{};
  info.si_signo = signal_number;
  info.si_code = code;
  info.si_pid = ::getpid();
  info.si_uid = ::getuid();
  return ::syscall(SYS_rt_sigqueueinfo, pid, signal_number, &info) == 0;
}

std::string private_mounts_unavailable() {
  // Worked out once and kept. A throwaway child does the trial, since unshare would otherwise move
  // the test process itself into a new namespace; its exit status says which step failed, 1 for
  // the namespace and 2 for the mount.
  static const std::string why = [] {
    if (::geteuid() != 0) return std::string("a mount namespace needs root");
    const pid_t pid = ::fork();
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
      if (::unshare(CLONE_NEWNS) != 0) ::_exit(1);
      ::_exit(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ? 2 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
      return std::string("the root is not a mount point (a chroot): its mounts cannot be made private");
    return std::string("no mount namespace can be made here (a container without the right)");
  }();
  return why;
}

ChildResult run_child(const ChildOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  int terminal = -1;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (options.output == StandardOutput::pipe || options.output == StandardOutput::closed_pipe) {
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // A reader that has gone away before the first line.
    if (options.output == StandardOutput::closed_pipe) {
      ::close(out_pipe[0]);
      out_pipe[0] = -1;
    }
  }
  std::size_t out_filler = 0;
  std::size_t err_filler = 0;
  if (options.stall_output && out_pipe[1] >= 0) out_filler = fill_pipe(out_pipe[1]);
  if (options.stall_error) err_filler = fill_pipe(err_pipe[1]);
  if (options.nonblocking_pipes) {
    for (const int fd : {out_pipe[1], err_pipe[1]}) {
      if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
  int terminal_child = -1;
  if (options.output == StandardOutput::terminal) {
    const RawTerminal pty = open_raw_terminal();
    terminal = pty.master;
    terminal_child = pty.terminal;
  }

  std::vector<char*> argv;
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // The process group, controlling terminal and new session options exclude one another: setsid
    // refuses a process group leader, which setpgid or an earlier setsid has already made of the
    // child.
    if (options.own_process_group && ::setpgid(0, 0) != 0) child_fails("setpgid");
    if (options.controlling_terminal &&
        (::setsid() < 0 || ::ioctl(terminal_child, TIOCSCTTY, 0) != 0)) {
      child_fails("controlling terminal");
    }
    if (options.new_session && ::setsid() < 0) child_fails("setsid");
    // Entered before it is removed, so that the program can start in a directory that no longer
    // exists. A relative output or error path is opened later and so resolves here.
    if (::chdir(options.directory.c_str()) != 0) child_fails("chdir");
    if (options.remove_directory && ::rmdir(options.directory.c_str()) != 0) child_fails("rmdir");
    if (options.without_proc) {
      // Private, so that nothing leaks to the rest of the machine.
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
        child_fails("hide /proc");
      }
    }
    int out_fd = -1;
    switch (options.output) {
      case StandardOutput::pipe:
      case StandardOutput::closed_pipe: out_fd = out_pipe[1]; break;
      case StandardOutput::terminal: out_fd = terminal_child; break;
      case StandardOutput::file:
        out_fd = ::open(options.output_file.c_str(), (options.output_read_write ? O_RDWR : O_WRONLY) | O_CREAT, 0666);
        break;
      case StandardOutput::device_full: out_fd = ::open("/dev/full", O_WRONLY); break;
      case StandardOutput::descriptor: out_fd = options.output_descriptor; break;
      case StandardOutput::closed: break;
    }
    int err_fd = err_pipe[1];
    if (options.error == StandardError::file) err_fd = ::open(options.error_file.c_str(), O_RDWR | O_CREAT, 0666);
    if (options.error == StandardError::descriptor) err_fd = options.error_descriptor;
    if (options.output != StandardOutput::closed && (out_fd < 0 || ::dup2(out_fd, 1) < 0)) child_fails("stdout");
    if (options.error != StandardError::closed && (err_fd < 0 || ::dup2(err_fd, 2) < 0)) child_fails("stderr");
    // Opened while 1 and 2 are still in use. Were they closed first, /dev/null would take the
    // lowest free number and could stand in for a stream meant to be closed.
    const int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in < 0 || ::dup2(null_in, 0) < 0) child_fails("stdin");
    if (null_in != 0) ::close(null_in);
    if (out_fd > 2) ::close(out_fd);
    if (err_fd > 2 && options.error != StandardError::descriptor) ::close(err_fd);
    if (options.output == StandardOutput::closed) ::close(1);
    if (options.error == StandardError::closed) ::close(2);
    // After the mounts and opens, which may need root. The groups go before the user, because
    // setuid gives up the right to change them.
    if (options.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) child_fails("setuid");
    }
    // The test process may have blocked or ignored signals; the program
    // starts as a shell would start it.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing but the three standard descriptors crosses the exec, as from a
    // shell: a descriptor limit then counts those alone.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    // An ignored signal stays ignored across an exec, unlike a handled one, so the defaults are
    // restored first and the ignored signals asked for are set after them.
    for (const int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGXFSZ, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                        SIGPROF}) {
      std::signal(s, SIG_DFL);
    }
    for (const int s : options.ignored_signals) std::signal(s, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int s : options.blocked_signals) sigaddset(&blocked, s);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    // Last before the exec, so that the setup is not itself short of files or memory. A negative
    // value leaves a limit alone; an open-files limit of 4 allows descriptors 0 to 3, one beyond
    // the standard three.
    for (const auto& [resource, value] : {std::pair{RLIMIT_FSIZE, options.file_size_limit},
                                          std::pair{RLIMIT_NOFILE, options.open_files_limit},
                                          std::pair{RLIMIT_AS, options.address_space_limit}}) {
      if (value < 0) continue;
      const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      if (::setrlimit(resource, &limit) != 0) child_fails("setrlimit");
    }
    ::execv(options.program.empty() ? argv[0] : options.program.c_str(), argv.data());
    child_fails("exec");
  }

  ::close(err_pipe[1]);
  // The parent's copies of the write ends must go, or the streams would never end and the read
  // loop below would wait forever.
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  if (terminal_child >= 0) ::close(terminal_child);

  ChildResult result;
  // Called before anything is read, so a pipe filled beforehand is still full and a child writing
  // to it stays blocked until this returns.
  if (options.while_stalled) options.while_stalled(pid);
  const int out_fd = options.output == StandardOutput::terminal ? terminal : out_pipe[0];
  bool marker_seen = options.marker.empty();
  // Read both streams until the child has closed them.
  std::vector<pollfd> fds;
  if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
  fds.push_back({err_pipe[0], POLLIN, 0});
  while (!fds.empty()) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The index moves on only when an entry stays: erasing one brings the next into its place,
    // with its revents still to be looked at.
    for (std::size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (fds[i].fd == err_pipe[0] ? result.err : result.out).append(buffer, static_cast<std::size_t>(n));
        // Searches all the output so far, not just this read, so a marker split between two reads
        // is still found.
        if (!marker_seen && result.out.find(options.marker) != std::string::npos) {
          marker_seen = true;
          if (options.at_marker) options.at_marker(pid);
          // With the only read end closed, the child's next write to the pipe fails with EPIPE or
          // raises SIGPIPE.
          if (options.close_output_at_marker && fds[i].fd == out_fd) {
            ::close(out_fd);
            fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
          }
        }
        ++i;
      } else if (n < 0 && errno == EINTR) {
        ++i;
      } else {
        // End of the stream (a terminal says EIO once the child is gone).
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  if (out_fd >= 0 && !(marker_seen && options.close_output_at_marker)) ::close(out_fd);
  // A pipe keeps its order, so the filler comes first: of 65536 filler bytes and 37 from the
  // program, the last 37 remain. The minimum covers a stream dropped before all its filler was
  // read.
  result.out.erase(0, std::min(out_filler, result.out.size()));
  result.err.erase(0, std::min(err_filler, result.err.size()));
  ::close(err_pipe[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RawTerminal open_raw_terminal() {
  RawTerminal pty;
  // Raw mode turns output processing off, so a newline arrives as written and not as a carriage
  // return and newline. The caller owns both descriptors.
  struct termios raw {};
  cfmakeraw(&raw);
  if (::openpty(&pty.master, &pty.terminal, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
  return pty;
}

std::string read_file(const std::string& path) {
  // Reads to the end instead of asking for the size, which /proc files give as zero. A file that
  // cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string make_temp_directory() {
  // mkdtemp writes the name over the X's, hence a writable array. It makes the directory for its
  // owner alone; the wider mode lets a child that has given up root create files in it.
  char pattern[] = "/tmp/adequacy-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp");
  ::chmod(made, 0777);
  return made;
}

void remove_tree(const std::string& path) {
  // Taking the error code keeps a failed removal from throwing out of a test's clean-up.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string reachable_copy(const std::string& binary, const std::string& directory) {
  // Keeps the file's name, and the mode lets a child running as another user execute the copy when
  // the original's directory is closed to it.
  const std::string copy = directory + "/" + std::filesystem::path(binary).filename().string();
  std::filesystem::copy_file(binary, copy, std::filesystem::copy_options::overwrite_existing);
  ::chmod(copy.c_str(), 0755);
  return copy;
}

}  // namespace adequacy::testing
