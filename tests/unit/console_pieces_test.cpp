// Long texts cut into the pieces a console takes: never inside a character.
#include <gtest/gtest.h>

#include <string>

#include "platform/console_pieces.h"

namespace adequacy::platform {
namespace {

// Code page 932 (Shift JIS): a lead byte from 0x81 to 0x9F or 0xE0 to 0xFC,
// then a trail byte from 0x40 up, which may be '@' or '\'.
CharacterSet shift_jis() {
  CharacterSet set(CharacterSet::Kind::double_byte);
  for (int b = 0x81; b <= 0xFC; ++b) {
    if (b <= 0x9F || b >= 0xE0) set.lead(static_cast<unsigned char>(b));
  }
  return set;
}

constexpr std::size_t limit = 64;

TEST(ConsolePieces, ADoubleByteCharacterAtTheCutStaysWholeForEveryLeadByte) {
  const CharacterSet set = shift_jis();
  int leads = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!set.leads(static_cast<unsigned char>(lead))) continue;
    ++leads;
    for (const char trail : {'\x40', '\x5C'}) {
      const std::string character{static_cast<char>(lead), trail};
      // Across the cut: the piece ends before it.
      const std::string across = std::string(limit - 1, 'a') + character + "bcd";
      EXPECT_EQ(piece_end(across.data(), across.size(), limit, set), limit - 1) << lead << " " << int(trail);
      // Ending at the cut: it is the piece's last.
      const std::string at_end = std::string(limit - 2, 'a') + character + "bcd";
      EXPECT_EQ(piece_end(at_end.data(), at_end.size(), limit, set), limit) << lead << " " << int(trail);
      // After characters whose trail bytes lie in the lead range too, and
      // ones ending in '\': counted from the start, the pairs stay pairs.
      std::string pairs;
      while (pairs.size() < limit + 8) pairs += (pairs.size() / 2) % 2 == 0 ? "\x81\x81" : character;
      EXPECT_EQ(piece_end(pairs.data(), pairs.size(), limit - 1, set), limit - 2) << lead;
    }
  }
  EXPECT_EQ(leads, 60);  // 0x81-0x9F and 0xE0-0xFC
  // Trail bytes that are lead bytes too: the last byte before an even cut
  // looks like a lead, and is not one.
  std::string same(limit + 8, '\x81');
  EXPECT_EQ(piece_end(same.data(), same.size(), limit, set), limit);
  EXPECT_EQ(piece_end(same.data(), same.size(), limit - 1, set), limit - 2);
}

TEST(ConsolePieces, ALineEndBeforeTheCutEndsThePieceAndAShortTextIsOnePiece) {
  const CharacterSet set = shift_jis();
  const std::string text = "first line\r\n" + std::string(limit, '\x82');
  EXPECT_EQ(piece_end(text.data(), text.size(), limit, set), 12u);
  EXPECT_EQ(piece_end(text.data(), 20, limit, set), 20u);
  // UTF-8: a character across the cut stays whole, for every length and the
  // lead bytes at each length's ends (U+0080, U+07FF, U+0800, U+FF21, U+10000, U+10FFFF).
  for (const std::string character : {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xEF\xBC\xA1", "\xF0\x90\x80\x80",
                                      "\xF4\x8F\xBF\xBF"}) {
    const std::string utf8 = std::string(limit - 1, 'a') + character + "b";
    EXPECT_EQ(piece_end(utf8.data(), utf8.size(), limit, CharacterSet::utf8()), limit - 1) << int(character[0] & 0xFF);
  }
  // Each byte its own character: the cut at the limit.
  const std::string latin = std::string(limit + 5, '\xE9');
  EXPECT_EQ(piece_end(latin.data(), latin.size(), limit, CharacterSet::single_byte_from(0xA0)), limit);
}

}  // namespace
}  // namespace adequacy::platform
