// The cost of a run against its floor: every line the program writes is one
// system call, so a run can be no faster than a program that issues the same
// writes of the same bytes. Runs the program and such a replay alternately,
// each in a fresh process and directory, and prints the median time ratio;
// then counts the user-space instructions of one run of each (callgrind),
// which a busy machine does not change: that ratio decides. The program
// built with the other choice of C++ runtime is counted too, when built.
//
//   record_writes PROGRAM [RUNS]     the benchmark (RUNS of each, at least 5)
//   record_writes --replay DIR       the replay: DIR holds a run's report.txt
//                                    and ZAVPU.TXT; writes them again, line by
//                                    line, into the current directory
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The replay is the floor: nothing but reading the bytes in and the writes.
// A whole file read in one piece, into memory that is not cleared first
// (clearing 3 MB would count millions of instructions the floor does not need).
struct Bytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

Bytes load(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) std::exit(1);
  Bytes bytes{std::unique_ptr<char[]>(new char[static_cast<std::size_t>(info.st_size)]),
              static_cast<std::size_t>(info.st_size)};
  if (::read(fd, bytes.data.get(), bytes.size) != static_cast<ssize_t>(bytes.size)) std::exit(1);
  ::close(fd);
  return bytes;
}

// Each CR LF-ended line of [at, end) in one write, the first followed by a cut.
void write_lines(int fd, const char* at, const char* end, bool cut_after_first) {
  const char* const start = at;
  bool first = true;
  while (at < end) {
    const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))) + 1;
    if (::write(fd, at, static_cast<std::size_t>(line_end - at)) != line_end - at) std::exit(1);
    if (first && cut_after_first && ::ftruncate(fd, line_end - start) != 0) std::exit(1);
    first = false;
    at = line_end;
  }
}

int replay(const std::string& reference) {
  const Bytes report_bytes = load(reference + "/report.txt");
  const Bytes load_bytes = load(reference + "/ZAVPU.TXT");
  const std::string_view report = report_bytes.view();
  const std::string_view loads = load_bytes.view();
  const int fd = ::open("ZAVPU.TXT", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return 1;
  // The program prints the notice and the rates before the records.
  const std::size_t rates_end = report.find('\n', report.find('\n', report.find('\n') + 1) + 1) + 1;
  write_lines(1, report.data(), report.data() + rates_end, false);
  write_lines(fd, loads.data(), loads.data() + loads.size(), true);
  write_lines(1, report.data() + rates_end, report.data() + report.size(), false);
  return ::close(fd) == 0 ? 0 : 1;
}

struct Measure {
  double wall;      // seconds
  double cpu;       // user + system seconds
  long peak_rss;    // KiB
};

// Starts `argv` in `directory`, standard output to report.txt there (and
// standard error to `error_file`, when given), after removing the load file.
pid_t start_in(const std::vector<std::string>& argv, const std::string& directory, const std::string& error_file = "") {
  std::filesystem::remove(directory + "/ZAVPU.TXT");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    const int out = ::open("report.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || ::dup2(out, 1) < 0) ::_exit(126);
    if (!error_file.empty()) {
      const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (err < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// One run of `argv` in `directory`.
Measure timed_run(const std::vector<std::string>& argv, const std::string& directory) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = start_in(argv, directory);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {std::chrono::duration<double>(stop - start).count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
          usage.ru_maxrss};
}

// The user-space instructions of one run of `argv` in `directory`, as
// callgrind counts them (the same on every run, however busy the machine),
// or -1 without valgrind.
long long instructions(const std::vector<std::string>& argv, const std::string& directory) {
  if (::access("/usr/bin/valgrind", X_OK) != 0) return -1;
  std::vector<std::string> counted = {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
  counted.insert(counted.end(), argv.begin(), argv.end());
  const std::string log = directory + "/callgrind.txt";
  const pid_t pid = start_in(counted, directory, log);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // "==PID== Collected : N"
  const std::string text = read_all(log);
  const std::size_t at = text.find("Collected : ");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + 12);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) return replay(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: record_writes PROGRAM [RUNS]\n");
    return 64;
  }
  const std::string program = std::filesystem::absolute(argv[1]).string();
  const int runs = std::max(5, argc > 2 ? std::atoi(argv[2]) : 9);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();

  char pattern[] = "/tmp/adequacy-bench-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  const std::string reference = root + "/reference";
  const std::string program_dir = root + "/program";
  const std::string replay_dir = root + "/replay";
  const std::string other_dir = root + "/other";  // the build with the other C++ runtime
  for (const std::string& d : {reference, program_dir, replay_dir, other_dir}) std::filesystem::create_directory(d);

  timed_run({program}, reference);  // the bytes to replay, and a warm cache
  std::vector<double> program_times;
  std::vector<double> replay_times;
  std::vector<double> ratios;
  std::vector<double> cpu_ratios;
  long program_rss = 0;
  long replay_rss = 0;
  for (int i = 0; i < runs; ++i) {
    const Measure p = timed_run({program}, program_dir);
    const Measure r = timed_run({self, "--replay", reference}, replay_dir);
    program_times.push_back(p.wall);
    replay_times.push_back(r.wall);
    ratios.push_back(p.wall / r.wall);
    cpu_ratios.push_back(p.cpu / r.cpu);
    program_rss = std::max(program_rss, p.peak_rss);
    replay_rss = std::max(replay_rss, r.peak_rss);
  }
  const long long program_instructions = instructions({program}, program_dir);
  const long long replay_instructions = instructions({self, "--replay", reference}, replay_dir);
#ifdef ADEQUACY_OTHER_RUNTIME_PROGRAM
  const long long other_instructions =
      program_instructions > 0 ? instructions({ADEQUACY_OTHER_RUNTIME_PROGRAM}, other_dir) : -1;
#endif
  const bool same = read_all(program_dir + "/ZAVPU.TXT") == read_all(replay_dir + "/ZAVPU.TXT") &&
                    read_all(program_dir + "/report.txt") == read_all(replay_dir + "/report.txt");
  std::filesystem::remove_all(root);
  if (!same) {
    std::fprintf(stderr, "the replay did not write the program's bytes\n");
    return 1;
  }
  std::printf("runs: %d of each, alternately\n", runs);
  std::printf("program: median %.4f s\n", median(program_times));
  std::printf("replay of the same writes: median %.4f s\n", median(replay_times));
  std::printf("median ratio program/replay: %.3f\n", median(ratios));
  std::printf("median CPU time ratio (user + system): %.3f\n", median(cpu_ratios));
  std::printf("peak resident memory: program %ld KiB, replay %ld KiB\n", program_rss, replay_rss);
  if (program_instructions > 0 && replay_instructions > 0) {
    std::printf("user-space instructions (callgrind): program %lld, replay %lld, ratio %.2f\n", program_instructions,
                replay_instructions, static_cast<double>(program_instructions) / static_cast<double>(replay_instructions));
  } else {
    std::printf("user-space instructions: not counted (valgrind is missing: tools/setup --bench)\n");
  }
#ifdef ADEQUACY_OTHER_RUNTIME_PROGRAM
  if (other_instructions > 0 && replay_instructions > 0) {
    std::printf("user-space instructions with %s: %lld, ratio %.2f\n", ADEQUACY_OTHER_RUNTIME, other_instructions,
                static_cast<double>(other_instructions) / static_cast<double>(replay_instructions));
  }
#endif
  return 0;
}
