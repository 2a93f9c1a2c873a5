// Where the renderer breaks lines and puts blanks.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "textout/console.h"

namespace adequacy::textout {
namespace {

class CapturedLines final : public LineSink {
 public:
  void connect() override { ++connects; }
  void write_line(const char* bytes, std::size_t size) override {
    const std::string line(bytes, size);
    ASSERT_GE(line.size(), 2u);
    ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
    lines.push_back(line.substr(0, line.size() - 2));
  }
  std::vector<std::string> lines;
  int connects = 0;
};

class Console : public ::testing::Test {
 protected:
  CapturedLines sink;
  ConsoleRenderer out{sink};
};

TEST_F(Console, RatesBreakBeforeTheFifthValue) {
  out.begin_output();
  out.put_text("FORs:");
  for (const float rate : {0.02f, 0.1f, 0.01f, 0.02f, 0.04f, 0.04f, 0.05f, 0.08f, 0.12f}) out.put_single(rate);
  out.end_output();
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0], " FORs:  2.0000000E-02  0.1000000      9.9999998E-03  2.0000000E-02");
  EXPECT_EQ(sink.lines[1], "  3.9999999E-02  3.9999999E-02  5.0000001E-02  7.9999998E-02  0.1200000    ");
}

TEST_F(Console, LabelsAndValuesOfTheResults) {
  out.begin_output();
  out.put_text("LOLE   =");
  out.put_double(1.3688628076577523);
  out.end_output();
  out.begin_output();
  out.put_text("MAXGEN =");
  out.put_integer(3405);
  out.end_output();
  EXPECT_EQ(sink.lines, (std::vector<std::string>{" LOLE   =   1.36886280765775     ", " MAXGEN =        3405"}));
  EXPECT_EQ(sink.connects, 2);  // every statement asks; the destination connects once
}

TEST_F(Console, LongTextGoesOutABlankAnd79ALine) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i % 26);
  out.begin_output();
  out.put_text(text);
  out.end_output();
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0], " " + text.substr(0, 79));
  EXPECT_EQ(sink.lines[1], " " + text.substr(79));

  sink.lines.clear();
  out.begin_output();
  out.put_text(std::string(200, 'x'));
  out.end_output();
  EXPECT_EQ(sink.lines, (std::vector<std::string>{" " + std::string(79, 'x'), " " + std::string(79, 'x'),
                                                   " " + std::string(42, 'x')}));
}

TEST_F(Console, TextsJoinAndAValueIsSeparatedFromTheTextAfterIt) {
  out.begin_output();
  out.put_text("AB");
  out.put_text("CD");
  out.put_integer(7);
  out.put_text("EF");
  out.put_text("");
  out.put_single(1.0f);
  out.end_output();
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], " ABCD           7 EF   1.000000    ");
}

TEST_F(Console, EmptyStatementIsOneBlank) {
  out.begin_output();
  out.end_output();
  EXPECT_EQ(sink.lines, std::vector<std::string>{" "});
}

TEST_F(Console, ValueThatDoesNotFitStartsTheNextLineWithItsOwnField) {
  out.begin_output();
  for (int i = 0; i < 7; ++i) out.put_integer(i);  // 6 fit in 80 (72 columns)
  out.end_output();
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].size(), 72u);
  EXPECT_EQ(sink.lines[1], "           6");
}

TEST_F(Console, TextThatDoesNotFitAfterAValueEndsTheLineWithTheSeparatingBlank) {
  out.begin_output();
  for (int i = 0; i < 6; ++i) out.put_integer(i);  // 72 columns
  out.put_text("0123456789");                      // 10 > 8 left
  out.end_output();
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].size(), 73u);
  EXPECT_EQ(sink.lines[0].back(), ' ');
  EXPECT_EQ(sink.lines[1], " 0123456789");
}

TEST_F(Console, TextFillingTheLineExactlyStaysOnIt) {
  out.begin_output();
  out.put_text(std::string(79, 'y'));  // the blank and 79 characters: 80
  out.end_output();
  EXPECT_EQ(sink.lines, std::vector<std::string>{" " + std::string(79, 'y')});
}

// Every text length around the breaks, after 0, 1, 2 and 79 positions already
// used by an earlier text: no line is longer than 80 characters, every line
// begins with its blank, no character is lost or added, and the text starts
// a line of its own only when it does not fit where it is.
class TextAfterUsedPositions : public ::testing::TestWithParam<int> {};

TEST_P(TextAfterUsedPositions, EveryLengthStaysWithinTheLine) {
  const int used = GetParam();
  // The first text of a statement takes its leading blank: used - 1 characters
  // fill `used` positions.
  const std::string before = used > 0 ? std::string(static_cast<std::size_t>(used - 1), 'b') : "";
  for (int n = 1; n <= 200; ++n) {
    SCOPED_TRACE("text of " + std::to_string(n) + " after " + std::to_string(used) + " used");
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    CapturedLines sink;
    ConsoleRenderer out{sink};
    out.begin_output();
    if (used > 0) out.put_text(before);
    out.put_text(text);
    out.end_output();

    std::string joined;
    for (const std::string& line : sink.lines) {
      ASSERT_LE(line.size(), 80u) << line;
      ASSERT_FALSE(line.empty());
      EXPECT_EQ(line[0], ' ');
      joined += line.substr(1);
    }
    EXPECT_EQ(joined, before + text);
    const std::size_t text_lines = static_cast<std::size_t>((n + 78) / 79);
    // On a fresh line the text needs its blank too.
    if (used + n + (used == 0 ? 1 : 0) <= 80) {
      EXPECT_EQ(sink.lines.size(), 1u);
    } else {
      // The earlier text keeps its line; the text goes out a blank and 79
      // characters a line.
      EXPECT_EQ(sink.lines.size(), (used > 0 ? 1u : 0u) + text_lines);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Used, TextAfterUsedPositions, ::testing::Values(0, 1, 2, 79),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::to_string(param_info.param) + "_used";
                         });

}  // namespace
}  // namespace adequacy::textout
