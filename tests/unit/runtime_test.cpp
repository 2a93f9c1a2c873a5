// The run-time layer's own rules: checked conversions, condition codes,
// message lookup and routine names in a traceback.
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>

#include "runtime/checked_int.h"
#include "runtime/condition.h"
#include "runtime/ending.h"
#include "runtime/messages.h"
#include "runtime/single.h"
#include "runtime/table.h"
#include "runtime/text_buffer.h"
#include "runtime/traceback.h"
#include "textout/loadfile.h"
#include <fcntl.h>
#include <unistd.h>

namespace adequacy::runtime {
namespace {

TEST(CheckedInt, ConversionTruncatesTowardZeroWithinRange) {
  const std::pair<double, std::int32_t> valid[] = {
      {965.615601, 965}, {-0.9, 0}, {-2147483648.9, std::numeric_limits<std::int32_t>::min()},
      {2147483647.9, std::numeric_limits<std::int32_t>::max()}};
  for (const auto& [x, expected] : valid) EXPECT_EQ(truncate_to_int(x).value(), expected) << x;
}

using CheckedIntDeathTest = ::testing::Test;

TEST_F(CheckedIntDeathTest, OverflowAndInvalidConversionEndTheRunWith165) {
  const auto overflow = ::testing::ExitedWithCode(165);
  const char* report = "severe \\(165\\): Program Exception - integer overflow";
  EXPECT_EXIT(truncate_to_int(2147483648.0), overflow, report);
  EXPECT_EXIT(truncate_to_int(-2147483649.0), overflow, report);
  EXPECT_EXIT(truncate_to_int(std::nan("")), overflow, report);
  EXPECT_EXIT(CheckedInt(std::numeric_limits<std::int32_t>::max()) + 1, overflow, report);
  EXPECT_EXIT(CheckedInt(std::numeric_limits<std::int32_t>::min()) - 1, overflow, report);
  CheckedInt lowest = std::numeric_limits<std::int32_t>::min();
  EXPECT_EXIT(--lowest, overflow, report);
}

TEST_F(CheckedIntDeathTest, SubscriptOutsideTheDeclaredBoundsEndsTheRunWith161) {
  Table<float, -1, 3000> copt;
  copt(-1) = 1.0f;
  copt(3000) = 2.0f;
  EXPECT_EQ(copt(-1) + copt(3000), 3.0f);
  const char* report = "severe \\(161\\): Program Exception - array bounds exceeded";
  EXPECT_EXIT(copt(-2), ::testing::ExitedWithCode(161), report);
  EXPECT_EXIT(copt(3001), ::testing::ExitedWithCode(161), report);
  Table2<float, 1, 24, 1, 6> hours;
  EXPECT_EXIT(hours(1, 7), ::testing::ExitedWithCode(161), report);
  EXPECT_EXIT(hours(25, 1), ::testing::ExitedWithCode(161), report);
}

TEST(Single, TinyMeansNonZeroAndBelowTheSmallestNormalOnceRounded) {
  // Independently: scaled by 2^200 (exact), the value is a normal single's
  // size, so rounding it to single rounds it to 24 bits; tiny is below
  // 2^-126 (2^74 scaled) after that rounding, and not zero.
  const auto rounds_below_smallest_normal = [](double x) {
    const double magnitude = std::fabs(x);
    return magnitude != 0.0 && static_cast<float>(std::ldexp(magnitude, 200)) < 0x1p74f;
  };
  const double limit = 0x1.ffffffp-127;  // the midpoint that rounds up to 2^-126
  const double inf = std::numeric_limits<double>::infinity();
  for (const double x : {0.0, std::numeric_limits<double>::denorm_min(), 0x1p-149, 0x1p-127, std::nextafter(limit, 0.0),
                         limit, std::nextafter(limit, 1.0), 0x1p-126, 1.0, inf, std::numeric_limits<double>::quiet_NaN()}) {
    for (const double signed_x : {x, -x}) {
      EXPECT_EQ(runtime::is_tiny_as_single(signed_x), rounds_below_smallest_normal(signed_x)) << signed_x;
    }
  }
  EXPECT_TRUE(runtime::is_tiny_as_single(-0x1p-130));
  EXPECT_FALSE(runtime::is_tiny_as_single(-0.0));
  EXPECT_FALSE(runtime::is_tiny_as_single(limit));
}

TEST(Condition, SeverityFromBits31And30AndNumberFromTheLowHalf) {
  EXPECT_EQ(condition::write_error.value, 0xC0000026u);
  EXPECT_EQ(condition::write_to_readonly.value, 0xC000002Fu);
  EXPECT_EQ(condition::floating_underflow.value, 0x8000004Au);
  EXPECT_EQ(condition::underflow_summary.value, 0x4000012Cu);
  EXPECT_EQ(condition::integer_overflow.value, 0xC00000A5u);
  EXPECT_EQ(condition::array_bounds_exceeded.value, 0xC00000A1u);
  EXPECT_EQ(ConditionCode{0x8000FFFFu}.number(), -1);
  EXPECT_EQ(ConditionCode{0x8000FFFFu}.severity(), Severity::error);
}

TEST(Messages, EveryTextEndsWithCrLfAndAnUnknownCodeIsNotFound) {
  EXPECT_STREQ(message_text(condition::close_error), "CLOSE error, unit %d, file %s\r\n");
  EXPECT_STREQ(message_text(make_condition(Severity::severe, 999)), "Message not found\n");
  // The same number under another severity is another code.
  EXPECT_STREQ(message_text(make_condition(Severity::info, 38)), "Message not found\n");
}

TEST(Traceback, RoutineNamesFromMangledAndPlainNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"_ZN8adequacy5study18build_outage_tableERKNS0_9UnitTypesERKNS_7runtime5TableIfLi1ELi9EEEfRNS5_IfLin1ELi3000EEE",
       "build_outage_table"},
      {"_ZN8adequacy5study9run_studyEv", "run_study"},
      {"_ZN12_GLOBAL__N_111run_alteredEv", "run_altered"},
      {"_ZL6helperv", "helper"},
      {"_Z3fooi", "foo"},
      {"main", "main"},
      {"adequacy::study::run_study()", "run_study"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(routine_name(name), expected) << name;
}

// Outside text as a terminal in the user's character set would show it. The
// escapes are the bytes' octal values; U+0085 is C2 85, U+00E9 (e acute)
// C3 A9, U+202E (right-to-left override) E2 80 AE, U+FEFF EF BB BF.
using platform::CharacterSet;
const CharacterSet utf8 = CharacterSet::utf8();
const CharacterSet c_locale = CharacterSet::ascii();
const CharacterSet latin1 = CharacterSet::single_byte_from(0xA0);  // ISO 8859-1: C1 controls, then letters
const CharacterSet koi8r = CharacterSet::single_byte_from(0x80);   // box drawing and letters throughout
// Shift JIS: lead bytes 81-9F and E0-FC, half-width katakana A1-DF alone.
const CharacterSet shift_jis = [] {
  CharacterSet set(CharacterSet::Kind::double_byte);
  for (int b = 0x81; b <= 0x9F; ++b) set.lead(static_cast<unsigned char>(b));
  for (int b = 0xE0; b <= 0xFC; ++b) set.lead(static_cast<unsigned char>(b));
  for (int b = 0xA1; b <= 0xDF; ++b) set.show(static_cast<unsigned char>(b));
  return set;
}();
const CharacterSet euc_jp = CharacterSet(CharacterSet::Kind::multibyte);

TEST(Escaping, WhatTheCharacterSetCannotShowIsEscapedAndTheRestStays) {
  const struct {
    const char* name;
    std::string text;
    const CharacterSet& set;
    std::string shown;
  } cases[] = {
      {"controls anywhere", "a\nb\033c\177", utf8, "a\\012b\\033c\\177"},
      {"UTF-8 letters stay", "caf\xC3\xA9 \xE6\x97\xA5", utf8, "caf\xC3\xA9 \xE6\x97\xA5"},
      {"a C1 control in UTF-8", "x\xC2\x9D" "0;title\xC2\x9C", utf8, "x\\302\\2350;title\\302\\234"},
      // 0x80 and 0x9F are the first and the last C1 control; U+00A0 is no control.
      {"the C1 range's ends in UTF-8", "\xC2\x80" "a\xC2\x9F" "\xC2\xA0", utf8, "\\302\\200a\\302\\237\xC2\xA0"},
      {"a raw C1 byte is invalid UTF-8", "\x9D", utf8, "\\235"},
      {"an overlong form", "\xC0\xAF", utf8, "\\300\\257"},
      {"a cut-off sequence", "ab\xE6\x97", utf8, "ab\\346\\227"},
      {"a surrogate", "\xED\xA0\x80", utf8, "\\355\\240\\200"},
      {"a bidi override", "a\xE2\x80\xAE" "b", utf8, "a\\342\\200\\256b"},
      {"a bidi isolate, U+2069", "\xE2\x81\xA9", utf8, "\\342\\201\\251"},
      {"zero width space and byte order mark", "\xE2\x80\x8B\xEF\xBB\xBF", utf8,
       "\\342\\200\\213\\357\\273\\277"},
      {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", utf8, "\\342\\200\\250\\342\\200\\251"},
      {"noncharacters U+FFFF and U+FDD0", "\xEF\xBF\xBF\xEF\xB7\x90", utf8, "\\357\\277\\277\\357\\267\\220"},
      {"a noncharacter of plane 1, U+1FFFE", "\xF0\x9F\xBF\xBE", utf8, "\\360\\237\\277\\276"},
      {"a tag character, U+E0041", "\xF3\xA0\x81\x81", utf8, "\\363\\240\\201\\201"},
      {"past every hidden range: U+F0000, of private use", "\xF3\xB0\x80\x80", utf8, "\xF3\xB0\x80\x80"},
      {"signs next to the hidden ones stay: U+2027, U+202F, U+FFFD", "\xE2\x80\xA7\xE2\x80\xAF\xEF\xBF\xBD", utf8,
       "\xE2\x80\xA7\xE2\x80\xAF\xEF\xBF\xBD"},
      {"the C locale shows no byte above 0x7F, as ls -b", "caf\xE9 \x9D", c_locale, "caf\\351 \\235"},
      {"C1 bytes in Latin-1", "\x80" "0;t\x9C\x9F", latin1, "\\2000;t\\234\\237"},
      {"Latin-1 letters", "caf\xE9 \xA0", latin1, "caf\xE9 \xA0"},
      {"UTF-8 of a C1 in Latin-1", "\xC2\x9D", latin1, "\xC2\\235"},
      {"KOI8-R letters and box drawing in 0x80-0x9F", "\x80\x9A\x9F\xC1", koi8r, "\x80\x9A\x9F\xC1"},
      {"a Shift JIS character is a lead and a trail byte", "\x93\xFA\x96\x7B", shift_jis, "\x93\xFA\x96\x7B"},
      {"half-width katakana stand alone", "\xB1\xB2", shift_jis, "\xB1\xB2"},
      {"trail bytes at the range's ends: '@' 0x40 and 0xFC", "\x81\x40\x81\xFC", shift_jis, "\x81\x40\x81\xFC"},
      {"a lead byte without its trail", "a\x93", shift_jis, "a\\223"},
      {"a lead byte before a control", "\x93\n", shift_jis, "\\223\\012"},
      {"a byte that is no character", "\xA0\xFD", shift_jis, "\\240\\375"},
      {"another multibyte set shows no byte above 0x7F", "\xA4\xA2", euc_jp, "\\244\\242"},
      {"a backslash is a character", "a\\b", utf8, "a\\b"},
  };
  for (const auto& c : cases) {
    TextBuffer<256> out;
    out.append_escaped(c.text.data(), c.text.size(), c.set);
    EXPECT_EQ(std::string(out.data(), out.size()), c.shown) << c.name;
  }
}

TEST(Escaping, AColumnIsCutBetweenWholeCharactersAndEscapes) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;  // in at most 17 columns
    std::size_t columns;
  } cases[] = {
      {"fits", "adequacy", "adequacy", 8},
      {"plain cut", "abcdefghijklmnopqrstu", "abcdefghijklmnopq", 17},
      // "abcdefghijklmn" is 14 columns; the 4-column escape would end at 18.
      {"never part of an escape", "abcdefghijklmn\033x", "abcdefghijklmn", 14},
      {"never a lone backslash", "abcdefghijklmnop\033", "abcdefghijklmnop", 16},
      // Each Cyrillic letter is two bytes and one column.
      {"never half a character", "\xD0\x9A\xD0\x98\xD0\xA0" "abcdefghijklmnop",
       "\xD0\x9A\xD0\x98\xD0\xA0" "abcdefghijklmn", 17},
  };
  for (const auto& c : cases) {
    TextBuffer<256> out;
    const std::size_t used = out.append_escaped(c.text.data(), c.text.size(), utf8, 17);
    EXPECT_EQ(std::string(out.data(), out.size()), c.shown) << c.name;
    EXPECT_EQ(used, c.columns) << c.name;
  }
}

// "ab", then `text`: with too little room a unit is left out whole, with
// exactly enough it goes in whole, and `keep_free` bytes stay free.
template <std::size_t Capacity>
std::pair<std::string, bool> ab_then(const std::string& text, std::size_t keep_free = 0) {
  TextBuffer<Capacity> out;
  out.append("ab", 2);
  out.append_escaped(text.data(), text.size(), utf8, SIZE_MAX, keep_free);
  return {std::string(out.data(), out.size()), out.fits()};
}

TEST(Escaping, AFullBufferNeverEndsInPartOfAnEscapeOrACharacter) {
  using Result = std::pair<std::string, bool>;
  // An escape is four bytes: three left are too few, four are enough.
  EXPECT_EQ(ab_then<6>("c\033"), Result("abc", false));
  EXPECT_EQ(ab_then<7>("c\033"), Result("abc\\033", true));
  // A character of three bytes (U+65E5) is never cut in half.
  EXPECT_EQ(ab_then<5>("c\xE6\x97\xA5"), Result("abc", false));
  EXPECT_EQ(ab_then<6>("c\xE6\x97\xA5"), Result("abc\xE6\x97\xA5", true));
  // The room kept for a line's end is never taken.
  EXPECT_EQ(ab_then<8>("c\033", 2), Result("abc", false));
  EXPECT_EQ(ab_then<9>("c\033", 2), Result("abc\\033", true));
}

TEST(Traceback, TheStudysRoutinesAreToldByTheirNamespaceNotByAPath) {
  const std::pair<const char*, bool> cases[] = {
      {"_ZN8adequacy5study9run_studyEv", true},
      {"_ZN8adequacy5study12_GLOBAL__N_111write_noticeEv", true},
      {"_ZNK8adequacy5study5Units3capEi", true},
      {"_ZZN8adequacy5study14run_load_modelEvENKUlvE_clEv", true},  // a lambda's body
      {"adequacy::study::build_outage_table(float)", true},
      // A check inlined into the study is the run-time layer's.
      {"_ZN8adequacy7runtime5TableIfLin1ELi3000EEclEi", false},
      {"_ZN8adequacy7runtime22raise_bounds_exceededEv", false},
      {"_ZN12_GLOBAL__N_111run_alteredEv", false},
      {"_ZN8adequacy9studyfakeEv", false},
      {"main", false},
      {"adequacy::studyx::f()", false},
  };
  for (const auto& [name, study] : cases) EXPECT_EQ(is_study_routine(name), study) << name;
}

}  // namespace
}  // namespace adequacy::runtime

namespace adequacy::runtime {
namespace {

class FailingClose final : public ConnectedOutput {
 public:
  std::int32_t unit_number() const override { return 7; }
  const char* file_name() const override { return "/tmp/other.txt"; }
  platform::Status close() override { return platform::SystemError{platform::error_code::unmapped, 5}; }
};

using ExitSequenceDeathTest = ::testing::Test;

TEST_F(ExitSequenceDeathTest, CloseThatFailsIsSevere28) {
  EXPECT_EXIT(
      {
        static FailingClose output;
        register_output(output);
        exit_sequence();
      },
      ::testing::ExitedWithCode(28), "adequacy: severe \\(28\\): CLOSE error, unit 7, file /tmp/other.txt\r\r\n");
}

using ReportDeathTest = ::testing::Test;

// What the process's load file holds after `records` wrote to it, in a child
// process started in a directory of its own, whose standard error must match
// `report`.
std::string load_file_after(void (*records)(textout::LoadFile&), const char* report) {
  char directory[] = "/tmp/adequacy-load-file-XXXXXX";
  if (::mkdtemp(directory) == nullptr) return "no directory";
  const std::string file = std::string(directory) + "/ZAVPU.TXT";
  EXPECT_EXIT(
      {
        if (::chdir(directory) != 0) ::_exit(97);
        textout::LoadFile& load_file = textout::load_file();
        load_file.connect();
        records(load_file);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), report);
  char bytes[256] = {};
  const int fd = ::open(file.c_str(), O_RDONLY);
  const ssize_t n = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  ::unlink(file.c_str());
  ::rmdir(directory);
  return std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST_F(ReportDeathTest, ARecordThatDoesNotFitIsReportedAndTheRunGoesOn) {
  // A load far beyond the per-unit field's 10 columns: the field is
  // asterisks, the report says so (an error, no traceback), and the next
  // record is written after it as usual.
  const std::string written = load_file_after(
      [](textout::LoadFile& load_file) {
        load_file.write_one_value(1.0e12f);
        load_file.write_one_value(0.5f);
      },
      "^adequacy: error \\(63\\): output conversion error, unit 5, file "
      "/tmp/adequacy-load-file-[A-Za-z0-9]+/ZAVPU.TXT\r\r\n$");
  EXPECT_EQ(written, "**********\r\n 0.5000000\r\n");
}

TEST_F(ReportDeathTest, ALaterRecordTakesYearOnesTextOnlyForTheSameValue) {
  // Year 1 of three hours, then a year that repeats hour 1, differs at hour
  // 2 and repeats hour 3: the load file's own record path writes the
  // differing hour from its value, not from year 1's text.
  const std::string written = load_file_after(
      [](textout::LoadFile& load_file) {
        load_file.write_two_value(0.5f, 1425.0f);
        load_file.write_two_value(0.25f, 712.5f);
        load_file.write_two_value(0.75f, 2137.5f);
        for (const float per_unit : {0.5f, 0.375f, 0.75f}) load_file.write_one_value(per_unit);
      },
      "^$");
  std::string expected;
  char line[32];
  const std::pair<double, double> year_one[] = {{0.5, 1425.0}, {0.25, 712.5}, {0.75, 2137.5}};
  for (const auto& [per_unit, megawatts] : year_one) {
    std::snprintf(line, sizeof line, "%10.7f%10.3f\r\n", per_unit, megawatts);
    expected += line;
  }
  for (const double per_unit : {0.5, 0.375, 0.75}) {
    std::snprintf(line, sizeof line, "%10.7f\r\n", per_unit);
    expected += line;
  }
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace adequacy::runtime
