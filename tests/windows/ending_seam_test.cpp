// The ending's contract through the Windows backend's table of calls, as the
// POSIX backend's seam holds it: at each call an ending makes (the failed
// line and its take-back, a first line's read of the older bytes, its cut
// and a failed one's put-back, the report's writes, the close), each console
// event (control-C, control-BREAK, the window's close) arrives, and the run
// must end as the table says: one status, one whole report or none, and a
// load file of whole lines. A report that standard error refuses leaves the
// status as it is.
//
// Each case runs the real load file, reporter and ending in a child process
// of its own (this program, started again with --ending-child), in a fresh
// folder, with the program's own console events.
#include <windows.h>

#include <gtest/gtest.h>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/win32/calls.h"
#include "platform/win32/handles.h"
#include "runtime/ending.h"
#include "runtime/processor_events.h"
#include "textout/loadfile.h"
#include "ending_child.h"

namespace adequacy {
namespace {

using platform::win32::sys;
using platform::win32::system_calls;

enum class Call { line_write, take_back, report_write, close, first_read, first_cut, first_put_back, kinds };
// How the run ends by itself.
enum class Ending { severe_report, control_c, normal_end };

struct Scenario {
  Ending ending;
  Call call;
  int occurrence;  // the n-th such call, from 1
  DWORD event;     // CTRL_C_EVENT, CTRL_BREAK_EVENT or CTRL_CLOSE_EVENT
};

// --- The child ---------------------------------------------------------------

Scenario scenario;
// In place of an event: standard error refuses every write (a pipe whose
// reader is gone); or the failing write's error is one the system has no
// text for (an application's own code).
constexpr DWORD report_refused = 100;
constexpr DWORD textless_failure = 101;
constexpr DWORD textless_code = 0x20000001;
int calls_seen[static_cast<int>(Call::kinds)];
int load_writes = 0;
// The load file's third record is the one that fails: 8 bytes, then a full
// disk; where the first line's put-back is the step, the first record fails.
int failing_write = 4;
// What a load file holds before the run, where the step is one of the first
// line's: longer than a record, so the line overwrites part of it.
const std::string older = "an older, longer load file\r\nwith a second line\r\n";
bool first_line_step() {
  return scenario.call == Call::first_read || scenario.call == Call::first_cut || scenario.call == Call::first_put_back;
}

DWORD WINAPI deliver(void* control) {
  platform::win32::on_console_control(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(control)));
  return 0;
}

// The event arrives on a thread of its own, as the system delivers it; the
// call goes on once the event is noted for the study to serve, or has had
// its time to be noted where the ending is claimed already.
void at(Call call) {
  if (scenario.event == report_refused || scenario.event == textless_failure) return;
  if (call != scenario.call || ++calls_seen[static_cast<int>(call)] != scenario.occurrence) return;
  CreateThread(nullptr, 0, deliver, reinterpret_cast<void*>(static_cast<std::uintptr_t>(scenario.event)), 0, nullptr);
  for (int waited = 0; waited < 300 && !platform::win32::an_event_waits(); ++waited) Sleep(1);
}

bool is_load_file(HANDLE h) { return h != GetStdHandle(STD_ERROR_HANDLE) && h != GetStdHandle(STD_OUTPUT_HANDLE); }

BOOL WINAPI seam_write(HANDLE h, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (h == GetStdHandle(STD_ERROR_HANDLE) && scenario.event == report_refused) {
    *written = 0;
    SetLastError(ERROR_NO_DATA);
    return FALSE;
  }
  if (h == GetStdHandle(STD_ERROR_HANDLE)) {
    const BOOL wrote = system_calls.WriteFile(h, bytes, size, written, overlapped);
    at(Call::report_write);
    return wrote;
  }
  if (!is_load_file(h)) return system_calls.WriteFile(h, bytes, size, written, overlapped);
  ++load_writes;
  if (load_writes == failing_write - 1) return system_calls.WriteFile(h, bytes, size < 8 ? size : 8, written, overlapped);
  if (load_writes == failing_write) {
    at(Call::line_write);
    *written = 0;
    SetLastError(scenario.event == textless_failure ? textless_code : ERROR_DISK_FULL);
    return FALSE;
  }
  const BOOL wrote = system_calls.WriteFile(h, bytes, size, written, overlapped);
  // After a failed first line: the write that puts the older bytes back.
  if (failing_write == 2 && load_writes == failing_write + 1) at(Call::first_put_back);
  return wrote;
}
BOOL WINAPI seam_read(HANDLE h, LPVOID bytes, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  const BOOL done = system_calls.ReadFile(h, bytes, size, read, overlapped);
  if (is_load_file(h)) at(Call::first_read);
  return done;
}
BOOL WINAPI seam_cut(HANDLE h) {
  const BOOL cut = system_calls.SetEndOfFile(h);
  if (is_load_file(h)) at(load_writes >= failing_write ? Call::take_back : Call::first_cut);
  return cut;
}
BOOL WINAPI seam_close(HANDLE h) {
  const bool load = is_load_file(h);
  const BOOL closed = system_calls.CloseHandle(h);
  if (load) at(Call::close);
  return closed;
}

void write_records(int count) {
  for (int i = 0; i < count; ++i) textout::load_file().write_two_value(0.5f, 1425.0f);
}

void routine() {
  if (first_line_step()) {
    const HANDLE h = CreateFileW(L"ZAVPU.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    system_calls.WriteFile(h, older.data(), static_cast<DWORD>(older.size()), &written, nullptr);
    system_calls.CloseHandle(h);
  }
  textout::load_file().connect();
  switch (scenario.ending) {
    case Ending::severe_report: write_records(3); break;
    case Ending::control_c:
      write_records(2);
      CreateThread(nullptr, 0, deliver, reinterpret_cast<void*>(static_cast<std::uintptr_t>(CTRL_C_EVENT)), 0, nullptr);
      // The study's safe points, until the event is noted and served there.
      for (;;) {
        platform::serve_noted_event();
        Sleep(1);
      }
      break;
    case Ending::normal_end: write_records(2); break;
  }
}

// --- The runs ----------------------------------------------------------------

struct Outcome {
  DWORD status = 0;
  std::string err;
  std::string file;
};

std::string slurp(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (h != INVALID_HANDLE_VALUE && ReadFile(h, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return bytes;
}

Outcome run(const Scenario& s) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  wchar_t folder[MAX_PATH];
  GetTempFileNameW(temp, L"end", 0, folder);
  DeleteFileW(folder);
  CreateDirectoryW(folder, nullptr);
  const std::wstring dir = folder;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE err = CreateFileW((dir + L"\\stderr").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string numbers = std::to_string(static_cast<int>(s.ending)) + " " + std::to_string(static_cast<int>(s.call)) +
                              " " + std::to_string(s.occurrence) + " " + std::to_string(s.event);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --ending-child \"" + dir + L"\" " +
                         std::wstring(numbers.begin(), numbers.end());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = nullptr;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  Outcome outcome;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                     &start, &process)) {
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &outcome.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    outcome.status = 0xFFFFFFFFu;
  }
  CloseHandle(err);
  CloseHandle(out);
  outcome.err = slurp(dir + L"\\stderr");
  outcome.file = slurp(dir + L"\\ZAVPU.TXT");
  DeleteFileW((dir + L"\\stderr").c_str());
  DeleteFileW((dir + L"\\ZAVPU.TXT").c_str());
  RemoveDirectoryW(dir.c_str());
  return outcome;
}

// --- What the table says -----------------------------------------------------

const std::string record = " 0.5000000  1425.000\r\n";
const std::string aborting = "adequacy: error (200): program aborting due to ";

struct EventEnding {
  DWORD status;
  std::string err;
};
EventEnding ending_of(DWORD event) {
  if (event == CTRL_C_EVENT) return {0xC000013Au, aborting + "control-C event\r\r\n"};
  if (event == CTRL_BREAK_EVENT) return {1, aborting + "control-BREAK event\r\r\n"};
  return {2, aborting + "window-CLOSE event\r\r\n"};
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct Case {
  const char* name;
  Ending ending;
  Call call;
  int occurrence;
  bool own_ending;  // the run's own ending, or the event's
  std::string file = record + record;  // the load file after it
};

TEST(EndingThroughTheCalls, EveryEventAtEveryCallEndsAsTheContractSays) {
  const Case steps[] = {
      // An event noted while the failing line is written, or taken back, is
      // served once the line is taken back, and ends the run.
      {"a failed line", Ending::severe_report, Call::line_write, 1, false},
      {"its take-back", Ending::severe_report, Call::take_back, 1, false},
      // So is one while a first line is written over an older file: the
      // event ends the run once the line is out and the older rest cut, or
      // once a failed line's older bytes are back.
      {"the first line's read of the older bytes", Ending::normal_end, Call::first_read, 1, false, record},
      {"the first line's cut", Ending::normal_end, Call::first_cut, 1, false, record},
      {"a failed first line's put-back", Ending::severe_report, Call::first_put_back, 1, false, older},
      // From the claim on, nothing changes the status or the report.
      {"the severe report's first write", Ending::severe_report, Call::report_write, 1, true},
      {"the severe report's second write", Ending::severe_report, Call::report_write, 2, true},
      {"the severe report's close", Ending::severe_report, Call::close, 1, true},
      {"control-C's report", Ending::control_c, Call::report_write, 1, true},
      {"control-C's close", Ending::control_c, Call::close, 1, true},
      {"the normal end's close", Ending::normal_end, Call::close, 1, true},
  };
  // A report that cannot be written: the status still tells, and the load
  // file is as it would be.
  for (const Ending ending : {Ending::severe_report, Ending::control_c, Ending::normal_end}) {
    SCOPED_TRACE("standard error refuses the report, ending " + std::to_string(static_cast<int>(ending)));
    const Outcome o = run({ending, Call::report_write, 1, report_refused});
    EXPECT_EQ(o.file, record + record) << "the load file";
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, ending == Ending::severe_report ? 0xC0000026u : ending == Ending::control_c ? 0xC000013Au : 0u);
  }
  {
    // An error the system has no text for: its number stands for the text,
    // with no line end of its own, before the report.
    SCOPED_TRACE("a failed write whose error has no text");
    const Outcome o = run({Ending::severe_report, Call::line_write, 1, textless_failure});
    EXPECT_EQ(o.status, 0xC0000026u);
    EXPECT_EQ(o.err.rfind("adequacy: FormatMessage failed for sysmem message number 536870913"
                          "adequacy: severe (38): error during write, unit 5, file ",
                          0),
              0u)
        << o.err;
  }
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}, DWORD{CTRL_CLOSE_EVENT}}) {
    for (const Case& c : steps) {
      SCOPED_TRACE(std::string(c.name) + ", event " + std::to_string(event));
      const Outcome o = run({c.ending, c.call, c.occurrence, event});
      EXPECT_EQ(o.file, c.file) << "the load file";
      if (!c.own_ending) {
        const EventEnding expected = ending_of(event);
        EXPECT_EQ(o.status, expected.status);
        EXPECT_EQ(o.err, expected.err);
        continue;
      }
      switch (c.ending) {
        case Ending::severe_report:
          EXPECT_EQ(o.status, 0xC0000026u) << o.err;
          EXPECT_EQ(count_of(o.err, "adequacy: severe (38): error during write, unit 5, file "), 1u) << o.err;
          EXPECT_EQ(count_of(o.err, "Image              PC        Routine"), 1u) << o.err;
          EXPECT_EQ(o.err.find("abnormally"), std::string::npos) << o.err;
          EXPECT_EQ(o.err.find(aborting), std::string::npos) << o.err;
          EXPECT_TRUE(o.err.size() >= 2 && o.err.substr(o.err.size() - 2) == "\r\n") << o.err;
          break;
        case Ending::control_c:
          EXPECT_EQ(o.status, 0xC000013Au);
          EXPECT_EQ(o.err, ending_of(CTRL_C_EVENT).err);
          break;
        case Ending::normal_end:
          EXPECT_EQ(o.status, 0u);
          EXPECT_EQ(o.err, "");
          break;
      }
    }
  }
}

}  // namespace

// The child's side: the scenario from the command line, the program's own
// start-up, the routine, and the run's ending.
namespace {
// A number the parent wrote: decimal digits.
int number_of(const wchar_t* text) {
  int n = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) n = n * 10 + (*text - L'0');
  return n;
}
}  // namespace

int run_ending_child(int argc, wchar_t** argv) {
  if (argc != 7 || !SetCurrentDirectoryW(argv[2])) return 97;
  scenario = {static_cast<Ending>(number_of(argv[3])), static_cast<Call>(number_of(argv[4])), number_of(argv[5]),
              static_cast<DWORD>(number_of(argv[6]))};
  sys = system_calls;
  sys.WriteFile = seam_write;
  sys.SetEndOfFile = seam_cut;
  sys.CloseHandle = seam_close;
  sys.ReadFile = seam_read;
  if (scenario.call == Call::first_put_back) failing_write = 2;
  platform::prepare_process();
  platform::prepare_stack_walk();
  platform::start_console_events(runtime::on_console_event);
  if (platform::run_guarded(routine, runtime::on_processor_exception)) runtime::stop_run();
  return 98;
}

}  // namespace adequacy
