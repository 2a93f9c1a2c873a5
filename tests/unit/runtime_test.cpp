// The run-time layer's own rules: checked conversions, condition codes,
// message lookup and routine names in a traceback.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "runtime/checked_int.h"
#include "runtime/condition.h"
#include "runtime/ending.h"
#include "runtime/messages.h"
#include "runtime/table.h"
#include "runtime/text_buffer.h"
#include "runtime/traceback.h"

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

// Outside text as a terminal in the user's locale would show it. The
// escapes are the bytes' octal values; U+0085 is C2 85, U+00E9 (e acute) C3 A9.
TEST(Escaping, WhatTheLocaleCannotPrintIsEscapedAndTheRestStays) {
  using platform::TextEncoding;
  const struct {
    const char* name;
    std::string text;
    TextEncoding encoding;
    std::string shown;
  } cases[] = {
      {"controls anywhere", "a\nb\033c\177", TextEncoding::utf8, "a\\012b\\033c\\177"},
      {"UTF-8 letters stay", "caf\xC3\xA9 \xE6\x97\xA5", TextEncoding::utf8, "caf\xC3\xA9 \xE6\x97\xA5"},
      {"a C1 control in UTF-8", "x\xC2\x9D" "0;title\xC2\x9C", TextEncoding::utf8, "x\\302\\2350;title\\302\\234"},
      {"a raw C1 byte is invalid UTF-8", "\x9D", TextEncoding::utf8, "\\235"},
      {"an overlong form", "\xC0\xAF", TextEncoding::utf8, "\\300\\257"},
      {"a cut-off sequence", "ab\xE6\x97", TextEncoding::utf8, "ab\\346\\227"},
      {"a surrogate", "\xED\xA0\x80", TextEncoding::utf8, "\\355\\240\\200"},
      {"C1 bytes in an 8-bit locale", "\x9D" "0;t\x9C", TextEncoding::single_byte, "\\2350;t\\234"},
      // 0x80 and 0x9F are the first and the last C1 control.
      {"the C1 range's ends in an 8-bit locale", "\x80" "a\x9F", TextEncoding::single_byte, "\\200a\\237"},
      {"the C1 range's ends in UTF-8", "\xC2\x80" "a\xC2\x9F" "\xC2\xA0", TextEncoding::utf8,
       "\\302\\200a\\302\\237\xC2\xA0"},
      {"Latin-1 letters in an 8-bit locale", "caf\xE9", TextEncoding::single_byte, "caf\xE9"},
      {"UTF-8 of a C1 in an 8-bit locale", "\xC2\x9D", TextEncoding::single_byte, "\xC2\\235"},
      {"a backslash is a character", "a\\b", TextEncoding::utf8, "a\\b"},
  };
  for (const auto& c : cases) {
    TextBuffer<256> out;
    out.append_escaped(c.text.data(), c.text.size(), c.encoding);
    EXPECT_EQ(std::string(out.data(), out.size()), c.shown) << c.name;
  }
}

TEST(Escaping, AColumnIsCutBetweenWholeCharactersAndEscapes) {
  using platform::TextEncoding;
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
    const std::size_t used = out.append_escaped(c.text.data(), c.text.size(), TextEncoding::utf8, 17);
    EXPECT_EQ(std::string(out.data(), out.size()), c.shown) << c.name;
    EXPECT_EQ(used, c.columns) << c.name;
  }
}

// "ab", then "c" and an escape of four bytes: with three bytes left the
// escape is left out whole; with exactly four it goes in whole.
template <std::size_t Capacity>
std::pair<std::string, bool> ab_then_c_and_an_escape() {
  TextBuffer<Capacity> out;
  out.append("ab", 2);
  out.append_escaped("c\033", 2, platform::TextEncoding::utf8);
  return {std::string(out.data(), out.size()), out.fits()};
}

TEST(Escaping, AFullBufferNeverEndsInPartOfAnEscape) {
  EXPECT_EQ(ab_then_c_and_an_escape<6>(), std::make_pair(std::string("abc"), false));
  EXPECT_EQ(ab_then_c_and_an_escape<7>(), std::make_pair(std::string("abc\\033"), true));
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

}  // namespace
}  // namespace adequacy::runtime
