// The Windows backend's own rules, run under Wine: the cut after a first
// line and its absence on a handle opened for appending, handles that are
// none, the console's text, paths, and the error mode.
#include <windows.h>

#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "runtime/text_buffer.h"
#include "platform/win32/code_page.h"
#include "platform/win32/console_text.h"
#include "platform/win32/handles.h"

namespace adequacy::platform {
namespace {

class Win32File : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t folder[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    path = std::wstring(folder) + L"adequacy-win32-test.txt";
  }
  void TearDown() override { DeleteFileW(path.c_str()); }

  void write_existing(const std::string& bytes) const {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }
  std::string contents() const {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    char bytes[4096];
    DWORD read = 0;
    ReadFile(h, bytes, sizeof bytes, &read, nullptr);
    CloseHandle(h);
    return std::string(bytes, read);
  }
  HANDLE open(DWORD access) const {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::wstring path;
};

// While the run holds the load file, another program may read it but not
// write it, and a second run cannot open it: each refusal is a sharing
// violation.
TEST_F(Win32File, TheLoadFileMayBeReadByOthersButWrittenByNoOne) {
  const std::string narrow(path.begin(), path.end());  // the temporary folder's path is ASCII here
  const OpenResult load = open_always(narrow.c_str(), Access::read_write);
  ASSERT_FALSE(load.error.has_value());
  const std::string line = " 0.5371122  1530.770\r\n";
  ASSERT_FALSE(write_line(load.handle, line.data(), line.size(), Writers::program_alone).has_value());

  const DWORD every_share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, every_share, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "another program could write the load file";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_EQ(contents(), line) << "a reader is refused";
  const OpenResult second = open_always(narrow.c_str(), Access::read_write);
  ASSERT_TRUE(second.error.has_value()) << "a second run could open it";
  EXPECT_EQ(second.error->code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_FALSE(close(load.handle).has_value());
}

TEST_F(Win32File, TheFirstLineCutsAFileButNeverOneOpenedForAppending) {
  const std::string older = "an older, longer report\r\nwith a second line\r\n";
  const std::string line = " SEE ZAV PU LOADS IN FILE ZAVPU.TXT\r\n";
  const struct {
    const char* name;
    DWORD access;
    bool appends;
    std::string after;
  } cases[] = {
      {"read and write", GENERIC_READ | GENERIC_WRITE, false, line},
      {"write", GENERIC_WRITE, false, line},
      {"write data alone", FILE_WRITE_DATA | SYNCHRONIZE, false, line},
      {"append alone", FILE_APPEND_DATA | SYNCHRONIZE, true, older + line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_existing(older);
    const HANDLE h = open(c.access);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(win32::appends(h), c.appends);
    const Status status =
        write_first_line(Handle{reinterpret_cast<std::intptr_t>(h)}, line.data(), line.size(), Writers::program_alone);
    CloseHandle(h);
    EXPECT_FALSE(status.has_value()) << (status ? status->code : 0);
    EXPECT_EQ(contents(), c.after);
  }
}

// Stand-ins for the kernel's query of a handle's access: one that refuses
// every handle, and one that answers only into a buffer laid out as the
// kernel's (56 bytes on an 8-byte boundary), with write access granted.
LONG NTAPI refusing_query(HANDLE, int, PVOID, ULONG, PULONG) { return static_cast<LONG>(0xC0000008); }
LONG NTAPI kernel_layout_query(HANDLE, int, PVOID buffer, ULONG size, PULONG) {
  if (reinterpret_cast<std::uintptr_t>(buffer) % 8 != 0) return static_cast<LONG>(0x80000002);
  if (size < 56) return static_cast<LONG>(0xC0000004);
  static_cast<ULONG*>(buffer)[1] = FILE_GENERIC_WRITE;
  return 0;
}

TEST_F(Win32File, AHandleWhoseAccessCannotBeToldIsNeverCut) {
  const HANDLE h = open(GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(win32::appends(h, refusing_query));
  EXPECT_TRUE(win32::appends(h, nullptr));
  EXPECT_FALSE(win32::appends(h, kernel_layout_query));
  CloseHandle(h);
}

TEST(Win32Handles, AHandleThatIsNoneFailsItsWriteAndIsNeverClosed) {
  for (const HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    const Handle handle{reinterpret_cast<std::intptr_t>(none)};
    const Status written = write_line(handle, "x\r\n", 3, Writers::shared);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->code, static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(close(handle).has_value());
  }
}

// A screen buffer of the test's own on the process's console, large enough
// for the text and never shown. Wine gives a console to a program started
// in a terminal (tools/windows-check runs these tests in one).
class Win32Console : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console: run in a terminal";
    ASSERT_TRUE(SetConsoleScreenBufferSize(screen, COORD{width, 400})) << GetLastError();
  }
  void TearDown() override {
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  }
  std::wstring row(SHORT y) const {
    std::wstring text(width, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), width, COORD{0, y}, &read);
    text.resize(read);
    return text.substr(0, text.find_last_not_of(L' ') + 1);
  }

  static constexpr SHORT width = 200;
  HANDLE screen = INVALID_HANDLE_VALUE;
};

TEST_F(Win32Console, AReportLongerThanOnePieceIsShownWholeAndOnce) {
  // 300 lines of 150 letters: over 45,000 bytes, three pieces of conversion.
  std::string report;
  for (int y = 0; y < 300; ++y) report += std::string(150, static_cast<char>('A' + y % 26)) + "\r\n";
  ASSERT_TRUE(win32::write_console(screen, report.data(), report.size()));
  for (SHORT y = 0; y < 300; ++y) {
    ASSERT_EQ(row(y), std::wstring(150, static_cast<wchar_t>(L'A' + y % 26))) << "row " << y;
  }
  EXPECT_EQ(row(300), L"");
}

TEST_F(Win32Console, AnsiLettersAreShownAsTheLettersTheyStandFor) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
  const std::string line = "file C:\\\xdc" "n\xef" "c\xf8" "d\xe9\\ZAVPU.TXT\r\n";
  ASSERT_TRUE(win32::write_console(screen, line.data(), line.size()));
  EXPECT_EQ(row(0), L"file C:\\\u00dcn\u00efc\u00f8d\u00e9\\ZAVPU.TXT");
}

TEST_F(Win32Console, AConsoleThatRefusesTheTextIsTold) {
  // The console's input: a console handle that takes no text.
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(input, &mode));
  EXPECT_FALSE(win32::write_console(input, "x\r\n", 3));
  CloseHandle(input);
}

// The study's line to a pipe whose reader takes part of it, then an event.
// The event must wait for the whole line, which goes out once.
struct PipeReader {
  HANDLE pipe;
  std::size_t want;
  std::string got;
  HANDLE event_thread = nullptr;
};
std::atomic<bool> line_whole{false};
std::atomic<int> event_saw_line_whole{-1};
void note_event(ConsoleEvent) { event_saw_line_whole = line_whole ? 1 : 0; }

DWORD WINAPI deliver_control_c(void*) { return win32::on_console_control(CTRL_C_EVENT) ? 0 : 1; }

// A log-off or a shut-down is the system's to handle (a console program
// that is not the user's own window goes on running): no event of the run.
TEST(Win32Events, LogOffAndShutDownAreLeftToTheSystem) {
  event_saw_line_whole = -1;
  start_console_events(note_event);
  EXPECT_FALSE(win32::on_console_control(CTRL_LOGOFF_EVENT));
  EXPECT_FALSE(win32::on_console_control(CTRL_SHUTDOWN_EVENT));
  SetConsoleCtrlHandler(win32::on_console_control, FALSE);
  EXPECT_EQ(event_saw_line_whole, -1);
}

DWORD WINAPI read_part_then_raise_event(void* argument) {
  auto& reader = *static_cast<PipeReader*>(argument);
  char bytes[4096];
  DWORD read = 0;
  if (ReadFile(reader.pipe, bytes, 1000, &read, nullptr)) reader.got.append(bytes, read);
  reader.event_thread = CreateThread(nullptr, 0, deliver_control_c, nullptr, 0, nullptr);
  Sleep(200);  // time for an event's thread to cancel what it may
  while (reader.got.size() < reader.want && ReadFile(reader.pipe, bytes, sizeof bytes, &read, nullptr) && read > 0) {
    reader.got.append(bytes, read);
  }
  return 0;
}

TEST(Win32Events, AnEventAfterAPipeReaderTookPartOfALineWaitsForTheWholeLine) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 4096));
  std::string line;
  for (int i = 0; line.size() < 20000; ++i) line += std::to_string(i) + ' ';
  line += "\r\n";
  start_console_events(note_event);
  PipeReader reader{read_end, line.size(), {}, nullptr};
  const HANDLE reading = CreateThread(nullptr, 0, read_part_then_raise_event, &reader, 0, nullptr);
  hold_console_events();
  const Status status =
      write_line(Handle{reinterpret_cast<std::intptr_t>(write_end)}, line.data(), line.size(), Writers::program_alone);
  line_whole = true;
  release_console_events();
  WaitForSingleObject(reading, 10000);
  ASSERT_NE(reader.event_thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(reader.event_thread, 10000), WAIT_OBJECT_0);
  SetConsoleCtrlHandler(win32::on_console_control, FALSE);
  CloseHandle(write_end);
  CloseHandle(read_end);
  EXPECT_FALSE(status.has_value()) << (status ? status->code : 0);
  EXPECT_EQ(reader.got.size(), line.size());
  EXPECT_TRUE(reader.got == line) << "the line went out mangled or twice";
  EXPECT_EQ(event_saw_line_whole, 1);
}

// Names as a user's own code page shows them: its letters in 0x80-0x9F
// stay, its controls and unmapped bytes are escaped, a double-byte code
// page's lead and trail bytes are one character.
TEST(Win32CodePages, EachShowsWhatItsOwnMappingMakesPrintable) {
  const struct {
    const char* name;
    unsigned code_page;
    std::string text;
    std::string shown;
  } cases[] = {
      // "Šárka–€": S caron 8A, en dash 96, euro 80; 81 is unmapped in 1252.
      {"Windows-1252 letters", 1252, "\x8A\xE1rka\x96\x80", "\x8A\xE1rka\x96\x80"},
      {"Windows-1252's unmapped byte", 1252, "a\x81" "b", "a\\201b"},
      {"a Czech user's folder", 1252, "C:\\Users\\Tom\xE1\x9A", "C:\\Users\\Tom\xE1\x9A"},
      // "Љубљана": Lje 8A, lje 9A; 98 is unmapped in 1251.
      {"Windows-1251 letters", 1251, "\x8A\xF3\xE1\x9A\xE0\xED\xE0", "\x8A\xF3\xE1\x9A\xE0\xED\xE0"},
      {"Windows-1251's unmapped byte", 1251, "\x98", "\\230"},
      // Shift JIS: "日本" is 93 FA 96 7B; B1 a half-width katakana alone.
      {"a double-byte code page", 932, "\x93\xFA\x96\x7B\xB1", "\x93\xFA\x96\x7B\xB1"},
      {"a lead byte without its trail", 932, "a\x93", "a\\223"},
      {"controls in every code page", 1252, "a\nb\033", "a\\012b\\033"},
      // UTF-8 (a system set to it, Windows 10's beta option): whole
      // characters shown, a C1 control (U+0085) escaped.
      {"the UTF-8 code page", CP_UTF8, "caf\xC3\xA9 \xC2\x85", "caf\xC3\xA9 \\302\\205"},
      // A code page the system does not know: plain ASCII.
      {"an unknown code page", 12345, "caf\xE9", "caf\\351"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CharacterSet set = win32::character_set_of_code_page(c.code_page);
    runtime::TextBuffer<256> out;
    out.append_escaped(c.text.data(), c.text.size(), set);
    EXPECT_EQ(std::string(out.data(), out.size()), c.shown);
  }
}

TEST(Win32ConsoleText, AnsiBytesBecomeTheCharactersTheyStandFor) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
  // Windows-1252: E9 is U+00E9, 80 the euro sign U+20AC, 9C U+0153.
  wchar_t out[16];
  const char text[] = "caf\xE9 \x80 \x9C\r\n";
  const std::size_t count = win32::console_text(text, sizeof text - 1, out, 16);
  EXPECT_EQ(std::wstring(out, count), std::wstring(L"caf\u00E9 \u20AC \u0153\r\n"));
  EXPECT_EQ(win32::console_text(text, sizeof text - 1, out, 4), 0u) << "a text that does not fit";
}

TEST(Win32Paths, TheFullPathIsTheCurrentFolderAndTheNameUpTo256Characters) {
  char current[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
  ASSERT_GT(length, 0u);
  char out[max_path + 1];
  const std::string expected = std::string(current) + (current[length - 1] == '\\' ? "" : "\\") + "ZAVPU.TXT";
  ASSERT_EQ(full_path("ZAVPU.TXT", out), expected.size());
  EXPECT_EQ(std::string(out), expected);
  EXPECT_EQ(full_path(std::string(300, 'a').c_str(), out), 0u) << "longer than 256 characters";
  // The boundary: a full path of exactly 256 characters is taken, one of 257
  // is not.
  const std::size_t folder = expected.size() - std::strlen("ZAVPU.TXT");
  const std::string fits(max_path - folder, 'n');
  ASSERT_EQ(full_path(fits.c_str(), out), max_path);
  EXPECT_EQ(std::string(out), expected.substr(0, folder) + fits);
  EXPECT_EQ(full_path((fits + "n").c_str(), out), 0u) << "257 characters";
}

TEST(Win32Process, NoErrorDialogStopsABatchRun) {
  prepare_process();
  const UINT mode = GetErrorMode();
  EXPECT_NE(mode & SEM_NOGPFAULTERRORBOX, 0u);
  EXPECT_NE(mode & SEM_FAILCRITICALERRORS, 0u);
}

}  // namespace
}  // namespace adequacy::platform
