// Where an event's ending runs: on the study's own thread at its next safe
// point, never inside a signal handler. A console event comes at a record's
// write, while the load file's open waits for a FIFO's reader, and while the
// outage table is built; the control-C report's write looks for a signal
// frame on its own stack.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/syscalls.h"
#include "runtime/ending.h"
#include "study/forced_outage_rates.h"
#include "study/outage_table.h"
#include "study/tables.h"
#include "textout/loadfile.h"

namespace adequacy {
namespace {

using platform::posix::sys;
using platform::posix::system_calls;

enum class Moment { record_write, fifo_open, outage_table };

int result_fd = -1;
bool load_file_open = false;

// Whether a signal handler is active below the caller: a signal frame's
// return address is the handler's restorer, which the kernel's frame names.
bool inside_a_signal_handler() {
  struct sigaction installed {};
  ::sigaction(SIGINT, nullptr, &installed);
  void* frames[128];
  const int count = ::backtrace(frames, 128);
  for (int i = 0; i < count; ++i) {
    if (frames[i] == reinterpret_cast<void*>(installed.sa_restorer)) return true;
  }
  return false;
}

const char control_c_line[] = "adequacy: error (200): program aborting due to control-C event\r\r\n";

ssize_t seam_write(int fd, const void* bytes, size_t size) {
  if (fd == STDERR_FILENO && size >= sizeof control_c_line - 1 &&
      std::memcmp(bytes, control_c_line, sizeof control_c_line - 1) == 0) {
    const char where = inside_a_signal_handler() ? 'H' : 'S';
    system_calls.write(result_fd, &where, 1);
  }
  // The first record's write: the event comes while it is written.
  if (load_file_open && fd != STDERR_FILENO && fd != result_fd) ::raise(SIGINT);
  return system_calls.write(fd, bytes, size);
}

// The FIFO's open that waits for a reader: the event interrupts it.
int seam_open(const char* path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) == O_WRONLY && (flags & O_NONBLOCK) == 0) {
    ::raise(SIGINT);
    errno = EINTR;
    return -1;
  }
  return system_calls.open(path, flags, mode);
}

study::RateTable FOR;
study::OutageTable COPT = study::initial_outage_table();

[[noreturn]] void run(Moment moment) {
  sys.write = seam_write;
  platform::prepare_process();
  platform::start_console_events(runtime::on_console_event);
  switch (moment) {
    case Moment::record_write:
      textout::load_file().connect();
      load_file_open = true;
      textout::load_file().write_two_value(0.5f, 1425.0f);
      break;
    case Moment::fifo_open:
      if (::mkfifo("ZAVPU.TXT", 0600) != 0) ::_exit(97);
      sys.open = seam_open;
      textout::load_file().connect();
      break;
    case Moment::outage_table:
      study::compute_forced_outage_rates(study::test_system.units, FOR);
      ::raise(SIGINT);
      study::build_outage_table(study::test_system.units, FOR, study::test_system.TRUNCP, COPT);
      break;
  }
  // The event was not served where it should have been.
  ::_exit(98);
}

struct Case {
  const char* name;
  Moment moment;
};

TEST(ServedEvent, TheControlCReportIsWrittenWithNoSignalFrameBelowIt) {
  const Case cases[] = {{"a record's write", Moment::record_write},
                        {"a FIFO's open", Moment::fifo_open},
                        {"the outage table", Moment::outage_table}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char directory[] = "/tmp/adequacy-served-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(result[0]);
      result_fd = result[1];
      const int null_err = ::open("/dev/null", O_WRONLY);
      ::dup2(null_err, STDERR_FILENO);
      if (::chdir(directory) != 0) ::_exit(96);
      run(c.moment);
    }
    ::close(result[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    char where = 0;
    const ssize_t got = ::read(result[0], &where, 1);
    ::close(result[0]);
    ::unlink((std::string(directory) + "/ZAVPU.TXT").c_str());
    ::rmdir(directory);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : "a signal");
    ASSERT_EQ(got, 1) << "no control-C report";
    EXPECT_EQ(where, 'S') << "the report was written inside a signal handler";
  }
}

}  // namespace
}  // namespace adequacy
