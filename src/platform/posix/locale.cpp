#include "platform/posix/locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>

namespace adequacy::platform::posix {

namespace {
// In the C locale no byte above 0x7F is printable, as `ls -b` shows them.
CharacterSet of_current_locale() {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return CharacterSet::utf8();
  // EUC-JP, GB18030 and the like: no byte above 0x7F is shown, which is safe.
  if (MB_CUR_MAX > 1) return CharacterSet(CharacterSet::Kind::multibyte);
  CharacterSet set = CharacterSet::ascii();
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char c = static_cast<char>(byte);
    std::mbstate_t state{};
    wchar_t character = 0;
    if (std::mbrtowc(&character, &c, 1, &state) == 1 && std::iswprint(static_cast<wint_t>(character)) != 0) {
      set.show(static_cast<unsigned char>(byte));
    }
  }
  return set;
}
}  // namespace

CharacterSet character_set_of_locale(const char* name) {
  if (std::setlocale(LC_CTYPE, name) == nullptr) return CharacterSet::ascii();
  const CharacterSet set = of_current_locale();
  std::setlocale(LC_CTYPE, "C");
  return set;
}

}  // namespace adequacy::platform::posix
