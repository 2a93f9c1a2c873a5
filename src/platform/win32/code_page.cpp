#include <windows.h>

#include "platform/win32/code_page.h"

namespace adequacy::platform {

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

}  // namespace adequacy::platform
