// The outputs' Windows calls made to fail, one step at a time, through the
// backend's table of calls: a line's write (at once, after part of it, with
// every error kind the program maps, or taking nothing), the first line's
// look at where it starts and what the file holds, its read of the older
// bytes, its put-back and its cut, and the close. Each is checked for the
// status it gives and the bytes the file holds after it. And the rules a
// console write keeps: the cancel flag is down once it returns, and a console
// that takes part of a text is given the rest, never the part again.
#include <windows.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/calls.h"
#include "platform/win32/console_text.h"
#include "platform/win32/handles.h"

namespace adequacy::platform {
namespace {

using win32::sys;

// What a test makes the calls do: the system's own but at the step it names.
struct Script {
  int write_fails_at = 0;       // the n-th WriteFile fails (1 = the first), 0: none
  DWORD write_error = 0;        // with this error; 0: it succeeds, taking nothing
  DWORD write_takes = 0;        // the failing step's write takes these bytes first (then fails at the next)
  bool read_fails = false;      // ReadFile fails (the older bytes cannot be read)
  bool cut_fails = false;       // SetEndOfFile fails
  bool close_fails = false;     // CloseHandle fails
  bool position_fails = false;  // the position cannot be told (SetFilePointerEx, FILE_CURRENT)
  bool size_fails = false;      // GetFileSizeEx fails
  int writes = 0;
};
Script script;

BOOL WINAPI scripted_write(HANDLE h, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  ++script.writes;
  if (script.write_fails_at == script.writes) {
    if (script.write_takes > 0) {
      // Part of the line, then the next write fails.
      ++script.write_fails_at;
      const DWORD part = std::min(script.write_takes, size);
      script.write_takes = 0;
      return win32::system_calls.WriteFile(h, bytes, part, written, overlapped);
    }
    *written = 0;
    if (script.write_error == 0) return TRUE;
    SetLastError(script.write_error);
    return FALSE;
  }
  return win32::system_calls.WriteFile(h, bytes, size, written, overlapped);
}
BOOL WINAPI scripted_read(HANDLE h, LPVOID bytes, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (script.read_fails) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return win32::system_calls.ReadFile(h, bytes, size, read, overlapped);
}
BOOL WINAPI scripted_seek(HANDLE h, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD method) {
  if (script.position_fails && method == FILE_CURRENT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return win32::system_calls.SetFilePointerEx(h, to, at, method);
}
BOOL WINAPI scripted_size(HANDLE h, PLARGE_INTEGER size) {
  if (script.size_fails) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return win32::system_calls.GetFileSizeEx(h, size);
}
BOOL WINAPI scripted_cut(HANDLE h) {
  if (script.cut_fails) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return win32::system_calls.SetEndOfFile(h);
}
BOOL WINAPI scripted_close(HANDLE h) {
  if (script.close_fails) {
    win32::system_calls.CloseHandle(h);
    SetLastError(ERROR_HANDLE_DISK_FULL);
    return FALSE;
  }
  return win32::system_calls.CloseHandle(h);
}

class Seam : public ::testing::Test {
 protected:
  void SetUp() override {
    script = Script{};
    sys = win32::system_calls;
    sys.WriteFile = scripted_write;
    sys.ReadFile = scripted_read;
    sys.SetEndOfFile = scripted_cut;
    sys.CloseHandle = scripted_close;
    sys.SetFilePointerEx = scripted_seek;
    sys.GetFileSizeEx = scripted_size;
    wchar_t folder[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    path = std::wstring(folder) + L"adequacy-seam-test.txt";
  }
  void TearDown() override {
    sys = win32::system_calls;
    DeleteFileW(path.c_str());
  }
  HANDLE file_holding(const std::string& bytes) const {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    win32::system_calls.WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    LARGE_INTEGER start{};
    win32::system_calls.SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
    return h;
  }
  std::string contents() const {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    char bytes[4096];
    DWORD read = 0;
    win32::system_calls.ReadFile(h, bytes, sizeof bytes, &read, nullptr);
    win32::system_calls.CloseHandle(h);
    return std::string(bytes, read);
  }
  std::wstring path;
};

const std::string older = "an older, longer report\r\nwith a second line\r\n";
const std::string first = " SEE ZAV PU LOADS IN FILE ZAVPU.TXT\r\n";
const std::string second = "  0.5000000  1425.000\r\n";

TEST_F(Seam, EachStepOfTheFirstLineFailsWithItsErrorAndTheOlderFileStaysWhole) {
  const struct Case {
    const char* name;
    Script script;
    DWORD status;          // the line's error, 0 for none
    std::string after;     // the file's bytes after the line and the close
    Writers writers = Writers::program_alone;
    std::string before = older;  // the file's bytes before the line
  } cases[] = {
      {"the write, disk full", {1, ERROR_DISK_FULL}, ERROR_DISK_FULL, older},
      {"the write, handle disk full", {1, ERROR_HANDLE_DISK_FULL}, ERROR_HANDLE_DISK_FULL, older},
      {"the write, access denied", {1, ERROR_ACCESS_DENIED}, ERROR_ACCESS_DENIED, older},
      {"the write, a broken pipe", {1, ERROR_BROKEN_PIPE}, ERROR_BROKEN_PIPE, older},
      {"the write, a device error", {1, ERROR_WRITE_FAULT}, ERROR_WRITE_FAULT, older},
      {"the write, aborted", {1, ERROR_OPERATION_ABORTED}, ERROR_OPERATION_ABORTED, older},
      // A device that takes nothing and says it succeeded is no success,
      // and is not offered the line for ever.
      {"the write, taking nothing", {.write_fails_at = 1}, ERROR_WRITE_FAULT, older},
      // Where the line would start, or what the file holds, cannot be told:
      // nothing is written.
      {"the position", {.position_fails = true}, ERROR_INVALID_PARAMETER, older},
      {"the size", {.size_fails = true}, ERROR_INVALID_HANDLE, older},
      // Part of the line went out: what it overwrote is put back.
      {"the write after part of the line", {1, ERROR_DISK_FULL, 9}, ERROR_DISK_FULL, older},
      // On a file others write too, the part stays, past the file's end too.
      {"the write after part of the line, on a shared file", {1, ERROR_DISK_FULL, 9}, ERROR_DISK_FULL,
       first.substr(0, 9) + older.substr(9), Writers::shared},
      {"the write after part of the line, on a shared empty file", {1, ERROR_DISK_FULL, 9}, ERROR_DISK_FULL,
       first.substr(0, 9), Writers::shared, ""},
      // The older bytes could not be read: nothing to put back, the part stays.
      {"the read of the older bytes, then the write after part", {1, ERROR_DISK_FULL, 9, true}, ERROR_DISK_FULL,
       first.substr(0, 9) + older.substr(9)},
      // The cut after a whole line is refused: what the line overwrote is
      // put back, so the older file stays whole.
      {"the cut", {0, 0, 0, false, true}, ERROR_ACCESS_DENIED, older},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script = c.script;
    const HANDLE h = file_holding(c.before);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const Status status =
        write_first_line(Handle{reinterpret_cast<std::intptr_t>(h)}, first.data(), first.size(), c.writers);
    script = Script{};
    win32::system_calls.CloseHandle(h);
    EXPECT_EQ(status ? status->code : 0u, c.status);
    EXPECT_EQ(contents(), c.after);
  }
}

TEST_F(Seam, ALaterLineThatFailsIsTakenBackAndTheCloseTellsItsOwnFailure) {
  const struct Case {
    const char* name;
    DWORD takes;  // the part of the line that went out before the failure
    Writers writers;
    bool position_fails;
    std::string after;  // the file's bytes after the line and the close
  } cases[] = {
      {"nothing out", 0, Writers::program_alone, false, first},
      {"part of the line out", 5, Writers::program_alone, false, first},
      // Where the part went cannot be told, or others write the file too:
      // the part stays.
      {"part of the line out, its position unknown", 5, Writers::program_alone, true, first + second.substr(0, 5)},
      {"part of the line out, on a shared file", 5, Writers::shared, false, first + second.substr(0, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HANDLE h = file_holding("");
    const Handle handle{reinterpret_cast<std::intptr_t>(h)};
    ASSERT_FALSE(write_first_line(handle, first.data(), first.size(), c.writers).has_value());
    script = Script{1, ERROR_DISK_FULL, c.takes};
    script.position_fails = c.position_fails;
    HeldLines lines{.handle = handle, .writers = c.writers};
    EXPECT_FALSE(write_line_held(lines, second.data(), second.size()));
    EXPECT_EQ(lines.failure.code, static_cast<std::uint32_t>(ERROR_DISK_FULL));
    script = Script{};
    script.close_fails = true;
    const Status closed = close(handle);
    script = Script{};
    EXPECT_EQ(closed ? closed->code : 0u, static_cast<std::uint32_t>(ERROR_HANDLE_DISK_FULL));
    EXPECT_EQ(contents(), c.after);
  }
}

// A console, as far as the backend asks: its type and its mode.
DWORD WINAPI console_type(HANDLE) { return FILE_TYPE_CHAR; }
DWORD WINAPI disk_type(HANDLE) { return FILE_TYPE_DISK; }
BOOL WINAPI console_mode(HANDLE, LPDWORD mode) {
  *mode = ENABLE_PROCESSED_OUTPUT;
  return TRUE;
}
// A character device that is no console (NUL).
BOOL WINAPI no_console_mode(HANDLE, LPDWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
std::vector<bool> flag_while_writing;
DWORD watched_takes = 0;  // the next write takes only this much, 0: all
BOOL WINAPI watched_write(HANDLE, LPCVOID, DWORD size, LPDWORD written, LPOVERLAPPED) {
  flag_while_writing.push_back(win32::waits_in_cancellable_write());
  *written = watched_takes != 0 ? std::min(watched_takes, size) : size;
  watched_takes = 0;
  return TRUE;
}

TEST_F(Seam, TheCancelFlagIsUpOnlyWhileALineWaitsInAConsoleWriteThatPutNothingOut) {
  sys.WriteFile = watched_write;
  const Handle handle{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))};
  flag_while_writing.clear();
  HeldLines lines{.handle = handle, .writers = Writers::shared};
  const struct Case {
    const char* name;
    DWORD(WINAPI* type)(HANDLE);
    BOOL(WINAPI* mode)(HANDLE, LPDWORD);
    DWORD takes;
    std::vector<bool> flags;  // the flag during each write of the line
  } cases[] = {
      {"a console", console_type, console_mode, 0, {true}},
      // Once part of the line is out, the rest goes out before any event.
      {"a console that takes part of the line", console_type, console_mode, 5, {true, false}},
      {"a device that is no console", console_type, no_console_mode, 0, {false}},
      {"a disk file", disk_type, console_mode, 0, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.GetFileType = c.type;
    sys.GetConsoleMode = c.mode;
    watched_takes = c.takes;
    flag_while_writing.clear();
    ASSERT_TRUE(write_line_held(lines, second.data(), second.size()));
    EXPECT_FALSE(win32::waits_in_cancellable_write());
    EXPECT_EQ(flag_while_writing, c.flags);
  }
}

// A console write that an event's thread cancels: the event waits for the
// line the study holds, the write ends aborted with nothing out, the event
// runs, and the line is then written, once.
std::string console_got;
std::atomic<int> bytes_out_when_event_ran{-1};
void note_event(ConsoleEvent) { bytes_out_when_event_ran = static_cast<int>(console_got.size()); }
DWORD WINAPI deliver_control_c(void*) { return win32::on_console_control(CTRL_C_EVENT) ? 0 : 1; }
HANDLE event_thread = nullptr;
BOOL WINAPI cancelled_once(HANDLE, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED) {
  if (event_thread == nullptr) {
    event_thread = CreateThread(nullptr, 0, deliver_control_c, nullptr, 0, nullptr);
    while (!win32::an_event_waits()) Sleep(1);
    *written = 0;
    SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
  }
  console_got.append(static_cast<const char*>(bytes), size);
  *written = size;
  return TRUE;
}

TEST_F(Seam, ACancelledConsoleWriteLetsTheEventRunAndTheLineGoesOutOnce) {
  sys.GetFileType = console_type;
  sys.GetConsoleMode = console_mode;
  sys.WriteFile = cancelled_once;
  console_got.clear();
  event_thread = nullptr;
  start_console_events(note_event);
  HeldLines lines{.handle = Handle{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))},
                  .writers = Writers::shared};
  EXPECT_TRUE(write_line_held(lines, second.data(), second.size()));
  ASSERT_NE(event_thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(event_thread, 10000), WAIT_OBJECT_0);
  SetConsoleCtrlHandler(win32::on_console_control, FALSE);
  EXPECT_EQ(bytes_out_when_event_ran, 0);
  EXPECT_EQ(console_got, second);
}

std::wstring shown;
BOOL WINAPI console_taking_three(HANDLE, const VOID* text, DWORD count, LPDWORD written, LPVOID) {
  const DWORD taken = count < 3 ? count : 3;
  shown.append(static_cast<const wchar_t*>(text), taken);
  *written = taken;
  return TRUE;
}

TEST_F(Seam, AConsoleThatTakesPartOfATextIsGivenTheRestAndNothingTwice) {
  sys.WriteConsoleW = console_taking_three;
  shown.clear();
  const std::string text = "severe (38): error during write, unit 6\r\n";
  ASSERT_TRUE(win32::write_console(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), text.size()));
  EXPECT_EQ(shown, std::wstring(text.begin(), text.end()));
}

// A report to a standard error that is a console is shown as text, not
// written as bytes.
TEST_F(Seam, AReportToAConsoleIsShownAsItsText) {
  sys.GetConsoleMode = console_mode;
  sys.WriteConsoleW = console_taking_three;
  shown.clear();
  // A standard error of its own: the one the tests were given may be none.
  const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
  const HANDLE h = file_holding("");
  ASSERT_TRUE(SetStdHandle(STD_ERROR_HANDLE, h));
  const std::string report = "adequacy: severe (38): error during write, unit 6\r\n";
  write_standard_error(report.data(), report.size());
  SetStdHandle(STD_ERROR_HANDLE, saved);
  win32::system_calls.CloseHandle(h);
  EXPECT_EQ(shown, std::wstring(report.begin(), report.end()));
  EXPECT_EQ(script.writes, 0);
}

// A console that reports success and takes nothing: the text is refused,
// not offered again for ever.
int console_calls = 0;
BOOL WINAPI console_taking_nothing(HANDLE, const VOID*, DWORD, LPDWORD written, LPVOID) {
  *written = 0;
  return ++console_calls < 1000;  // ends a loop that would never end, so the test fails rather than hangs
}

TEST_F(Seam, AConsoleThatTakesNothingRefusesTheText) {
  sys.WriteConsoleW = console_taking_nothing;
  console_calls = 0;
  EXPECT_FALSE(win32::write_console(GetStdHandle(STD_OUTPUT_HANDLE), "x\r\n", 3));
  EXPECT_EQ(console_calls, 1);
}

// Each piece ends after the last line end within it, counted from where
// the piece starts: a line end near the text's start ends the first piece
// only.
std::vector<DWORD> pieces;
BOOL WINAPI console_noting_pieces(HANDLE, const VOID*, DWORD count, LPDWORD written, LPVOID) {
  pieces.push_back(count);
  *written = count;
  return TRUE;
}

TEST_F(Seam, EachConsolePieceEndsWhereItsOwnLineEndsAre) {
  sys.WriteConsoleW = console_noting_pieces;
  pieces.clear();
  const std::string text = "short line\r\n" + std::string(20000, 'x') + "\r\n" + std::string(100, 'y');
  ASSERT_TRUE(win32::write_console(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), text.size()));
  // 12 bytes to the first line end; then 16384 of the 20002 without a line
  // end in them; then the rest to the end.
  EXPECT_EQ(pieces, (std::vector<DWORD>{12, 16384, static_cast<DWORD>(text.size() - 12 - 16384)}));
}

}  // namespace
}  // namespace adequacy::platform
