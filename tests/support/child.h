// Runs a program as a child process the way the end-to-end tests need it:
// in a chosen directory, with standard output a pipe, a file, a terminal or
// a broken pipe, optionally as an unprivileged user, and with a signal sent
// at a known point of its output.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace adequacy::testing {

// `file`: opened for writing at its start, without truncation ("1<>file"
// when `read_write`); `closed`: no descriptor 1 at all ("1>&-");
// `descriptor`: the test's own, sharing its open file and offset.
enum class StandardOutput { pipe, file, terminal, closed_pipe, device_full, closed, descriptor };
enum class StandardError { pipe, closed, file, descriptor };

struct ChildOptions {
  std::vector<std::string> argv;
  std::string program;              // the file run, when argv[0] is another name (exec -a)
  std::string directory;
  StandardOutput output = StandardOutput::pipe;
  std::string output_file;          // for StandardOutput::file
  bool output_read_write = false;   // StandardOutput::file opened for reading too
  int output_descriptor = -1;       // for StandardOutput::descriptor
  StandardError error = StandardError::pipe;
  std::string error_file;           // for StandardError::file, opened read-write
  int error_descriptor = -1;        // for StandardError::descriptor: the test's own (a terminal)
  bool unprivileged = false;        // run as nobody when the tests run as root
  bool remove_directory = false;    // the child's directory is gone before it starts
  long file_size_limit = -1;        // RLIMIT_FSIZE in bytes, when not -1
  long open_files_limit = -1;       // RLIMIT_NOFILE, when not -1
  long address_space_limit = -1;    // RLIMIT_AS in bytes, when not -1
  std::vector<int> ignored_signals; // left ignored by the parent, as nohup does
  std::vector<int> blocked_signals; // left blocked by the parent
  bool without_proc = false;        // an empty /proc in a mount namespace of its own (root only)
  bool own_process_group = false;   // as a shell's foreground job: at_marker's pid is the group's too
  bool controlling_terminal = false; // StandardOutput::terminal is the session's /dev/tty
  bool new_session = false;         // a session of its own with no terminal, as a service starts
  // Called once standard output (a pipe or terminal) holds `marker`, with the
  // child's pid: the point at which a test interrupts the run.
  std::string marker;
  std::function<void(int pid)> at_marker;
  // At the marker, the reader of standard output goes away.
  bool close_output_at_marker = false;
  // A slow reader: the pipes named here are filled to the brim before the
  // start, and nothing is read from them until `while_stalled` (called with
  // the child's pid) returns; the filler is then read and dropped.
  bool stall_output = false;
  bool stall_error = false;
  std::function<void(int pid)> while_stalled;
  // The child's ends of its pipes are non-blocking, as some parents leave them.
  bool nonblocking_pipes = false;
};

// Sends `signal_number` to `pid` as a process can with rt_sigqueueinfo,
// with the si_code `code` (below 0, other than SI_TKILL).
bool queue_signal(int pid, int signal_number, int code);

struct ChildResult {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;       // pipe or terminal
  std::string err;       // empty when standard error was not a pipe
};

ChildResult run_child(const ChildOptions& options);

// A pseudo-terminal in raw mode, so that what arrives at `master` is what
// was written to `terminal`, not the terminal's rendering of it. Throws
// when none can be had.
struct RawTerminal {
  int master = -1;
  int terminal = -1;
};
RawTerminal open_raw_terminal();

// Why a mount namespace with private mounts cannot be had here, or empty
// when it can: it needs root, and a root that is a mount point (in a plain
// chroot `/` is not, and nothing mounted could be kept from the machine).
std::string private_mounts_unavailable();

// File helpers.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// A fresh directory under /tmp that the unprivileged user can enter.
std::string make_temp_directory();
void remove_tree(const std::string& path);
// A copy of `binary` that the unprivileged user can run.
std::string reachable_copy(const std::string& binary, const std::string& directory);

}  // namespace adequacy::testing
