#include "waits.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace adequacy::testing {

namespace {
std::string proc_file(int pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A mask line of /proc/PID/status ("SigBlk:\t0000000000000000").
std::uint64_t status_mask(const std::string& status, const std::string& name) {
  const std::size_t at = status.find("\n" + name + ":");
  if (at == std::string::npos) return 0;
  return std::stoull(status.substr(at + name.size() + 2), nullptr, 16);
}
}  // namespace

char process_state(int pid) {
  const std::string stat = proc_file(pid, "stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? 'Z' : stat[paren + 2];
}

bool wait_for(int pid, const std::function<bool()>& ready) {
  for (;;) {
    if (ready()) return true;
    if (process_state(pid) == 'Z') return ready();
    ::usleep(1000);
  }
}

bool wait_until_sleeping(int pid) {
  return wait_for(pid, [pid] { return process_state(pid) == 'S'; });
}

bool wait_until_blocked_in_a_pipe(int pid) {
  return wait_for(pid, [pid] { return proc_file(pid, "wchan").find("pipe_write") != std::string::npos; });
}

bool wait_for_bytes(int pid, const std::string& path) {
  return wait_for(pid, [&path] {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
  });
}

bool wait_until_taken(int pid, int signal_number) {
  const std::uint64_t bit = std::uint64_t{1} << (signal_number - 1);
  return wait_for(pid, [pid, bit] {
    const std::string status = proc_file(pid, "status");
    const bool pending = ((status_mask(status, "SigPnd") | status_mask(status, "ShdPnd")) & bit) != 0;
    return !pending || (status_mask(status, "SigBlk") & bit) != 0;
  });
}

void wait_until_ended(int pid) {
  wait_for(pid, [] { return false; });
}

}  // namespace adequacy::testing
