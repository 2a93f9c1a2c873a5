#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/code_page.h"

namespace adequacy::platform {

namespace {
CharacterSet characters = CharacterSet::ascii();
}

// Which bytes above 0x7F the code page shows as printable characters, by its
// own mapping: 0x80-0x9F are letters and signs in most code pages, and a
// double-byte code page's lead bytes begin a character with the byte after.
CharacterSet win32::character_set_of_code_page(unsigned code_page) {
  if (code_page == CP_UTF8) return CharacterSet::utf8();
  CPINFO info{};
  if (!GetCPInfo(code_page, &info)) return CharacterSet::ascii();
  CharacterSet set(info.MaxCharSize > 1 ? CharacterSet::Kind::double_byte : CharacterSet::Kind::single_byte);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    if (info.MaxCharSize > 1 && IsDBCSLeadByteEx(code_page, b)) {
      set.lead(b);
      continue;
    }
    const char c = static_cast<char>(b);
    wchar_t character = 0;
    WORD type = 0;
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &c, 1, &character, 1) == 1 &&
        GetStringTypeW(CT_CTYPE1, &character, 1, &type) && type != 0 && (type & C1_CNTRL) == 0) {
      set.show(b);
    }
  }
  return set;
}

// A missing standard handle is no number another file could take, and
// writes to a closed pipe fail without a signal. What is left: no dialog
// (a fault outside the program's own handling, a drive that is not ready)
// may stop a script until someone clicks, and the code page that outside
// text is shown in is read.
void prepare_process() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  characters = win32::character_set_of_code_page(GetACP());
}

const CharacterSet& character_set() { return characters; }

// The event's thread is the system's own, apart from the study's.
std::uintptr_t current_thread() { return GetCurrentThreadId(); }

// The whole 32-bit condition code is the exit status.
void end_process(std::uint32_t status) { ExitProcess(status); }

// STATUS_CONTROL_C_EXIT: what Windows itself gives a console program ended
// by control-C.
void end_process_by_control_c() { ExitProcess(0xC000013Au); }

void wait_for_end() {
  for (;;) Sleep(INFINITE);
}

}  // namespace adequacy::platform
