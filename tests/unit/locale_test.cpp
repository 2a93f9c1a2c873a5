// Which bytes above 0x7F a locale shows, from the locale's own mapping: the
// C locale none, an 8-bit locale its printable characters, UTF-8 by
// Unicode. The 8-bit locales are made for the test with localedef, from the
// system's own locale sources and charmaps.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "../support/locales.h"
#include "platform/posix/locale.h"

namespace adequacy::platform {
namespace {

using Kind = CharacterSet::Kind;

// The bytes from 0x80 to 0xFF that `set` shows, as a string of '1' and '.'.
std::string shown(const CharacterSet& set) {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes += set.shows(static_cast<unsigned char>(b)) ? '1' : '.';
  return bytes;
}

class Locales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testing::eight_bit_locales().empty()) ::setenv("LOCPATH", testing::eight_bit_locales().c_str(), 1);
  }
  static void TearDownTestSuite() { ::unsetenv("LOCPATH"); }
};

TEST_F(Locales, EachShowsWhatItsOwnMappingMakesPrintable) {
  const CharacterSet c = posix::character_set_of_locale("C");
  EXPECT_EQ(c.kind(), Kind::single_byte);
  EXPECT_EQ(shown(c), std::string(128, '.')) << "the C locale shows no byte above 0x7F";
  EXPECT_EQ(posix::character_set_of_locale("C.UTF-8").kind(), Kind::utf8);
  EXPECT_EQ(shown(posix::character_set_of_locale("no_SUCH.locale")), std::string(128, '.'));
  if (testing::eight_bit_locales().empty()) GTEST_SKIP() << "localedef could not make the 8-bit locales (the locales package is missing)";
  // ISO 8859-1: 0x80-0x9F are the C1 controls, 0xA0-0xFF characters.
  const CharacterSet latin1 = posix::character_set_of_locale("en_US.ISO-8859-1");
  EXPECT_EQ(latin1.kind(), Kind::single_byte);
  EXPECT_EQ(shown(latin1), std::string(32, '.') + std::string(96, '1'));
  // KOI8-R: box drawing, signs and letters in every byte, 0x80-0x9F too.
  const CharacterSet koi8r = posix::character_set_of_locale("ru_RU.KOI8-R");
  EXPECT_EQ(koi8r.kind(), Kind::single_byte);
  EXPECT_EQ(shown(koi8r), std::string(128, '1'));
}

}  // namespace
}  // namespace adequacy::platform
