// The hour-by-hour load model and the records it hands to the load file.
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

#include "bits.h"
#include "study/load_model.h"
#include "textout/load_record.h"

namespace adequacy::study {
namespace {

using adequacy::testing::bits;

struct Record {
  float per_unit;
  float megawatts;  // year 1 only
  bool two_value;
};

class CapturedRecords final : public textout::RecordSink {
 public:
  void write_two_value(float per_unit, float megawatts) override { records.push_back({per_unit, megawatts, true}); }
  void write_one_value(float per_unit) override { records.push_back({per_unit, 0.0f, false}); }
  std::vector<Record> records;
};

class LoadModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sink = new CapturedRecords;
    LOAD = new HourlyLoads;
    run_load_model(test_system.load, *sink, *LOAD);
  }
  static void TearDownTestSuite() {
    delete sink;
    delete LOAD;
  }
  // Record numbers count from 1, as lines of the file do.
  static const Record& record(std::size_t number) { return sink->records.at(number - 1); }
  static inline CapturedRecords* sink = nullptr;
  static inline HourlyLoads* LOAD = nullptr;
};

TEST_F(LoadModel, ThirtyYearsOfRecordsYearOneWithItsMegawatts) {
  ASSERT_EQ(sink->records.size(), 262080u);
  for (std::size_t k = 1; k <= 262080; ++k) {
    ASSERT_EQ(record(k).two_value, k <= 8736) << "record " << k;
    // Every later year repeats year 1, hour for hour.
    if (k > 8736) {
      ASSERT_EQ(bits(record(k).per_unit), bits(record((k - 1) % 8736 + 1).per_unit)) << "record " << k;
    }
  }
  for (std::int32_t k = 1; k <= hours_per_year; ++k) ASSERT_EQ(bits((*LOAD)(k)), bits(record(static_cast<std::size_t>(k)).megawatts));
}

TEST_F(LoadModel, FirstHoursFromTheRoundedDailyPeakAndTheUnroundedProduct) {
  EXPECT_EQ(bits(record(1).per_unit), 0x3F098030u);
  // From the unrounded product: the rounded per-unit value times 2850 gives 1530.7699.
  EXPECT_EQ(bits(record(1).megawatts), 0x44BF58A2u);
  const float per_unit[] = {0.505045772f, 0.480996013f, 0.472979367f, 0.472979367f, 0.480996013f};
  const float megawatts[] = {1439.38049f, 1370.83862f, 1347.99121f, 1347.99121f, 1370.83862f};
  for (std::size_t k = 2; k <= 6; ++k) {
    EXPECT_EQ(record(k).per_unit, per_unit[k - 2]) << "record " << k;
    EXPECT_EQ(record(k).megawatts, megawatts[k - 2]) << "record " << k;
  }
  EXPECT_EQ(record(8736).per_unit, 0.578339994f);
  EXPECT_EQ(record(8736).megawatts, 1648.26892f);
  EXPECT_EQ(bits(record(8737).per_unit), bits(record(1).per_unit));
}

TEST_F(LoadModel, PeakLowestAndWholeMegawattHours) {
  int peaks = 0;
  int whole = 0;
  int rounded_product_differs = 0;
  std::size_t lowest = 1;
  for (std::size_t k = 1; k <= 8736; ++k) {
    const Record& r = record(k);
    if (r.megawatts == 2850.0f) ++peaks;
    if (r.megawatts == static_cast<float>(static_cast<int>(r.megawatts))) ++whole;
    if (r.megawatts < record(lowest).megawatts) lowest = k;
    const float from_rounded = static_cast<float>(static_cast<double>(r.per_unit) * 2850.0);
    if (from_rounded != r.megawatts) {
      ++rounded_product_differs;
      EXPECT_EQ(std::abs(static_cast<std::int64_t>(bits(from_rounded)) - static_cast<std::int64_t>(bits(r.megawatts))), 1);
    }
  }
  EXPECT_EQ(peaks, 2);
  for (const std::size_t k : {8442u, 8443u}) {
    EXPECT_EQ(record(k).per_unit, 1.0f);
    EXPECT_EQ(record(k).megawatts, 2850.0f);
  }
  EXPECT_EQ(lowest, 6365u);
  EXPECT_EQ(record(6365).megawatts, 965.615601f);
  EXPECT_EQ(whole, 77);
  EXPECT_EQ(record(195).megawatts, 1539.0f);
  EXPECT_EQ(record(198).megawatts, 1539.0f);
  EXPECT_EQ(record(210).megawatts, 2565.0f);
  EXPECT_EQ(record(211).megawatts, 2565.0f);
  EXPECT_EQ(rounded_product_differs, 2071);
}

TEST_F(LoadModel, HalfwayMegawattValuesRoundToTheEvenDigit) {
  auto mw_field = [](std::size_t k) {
    const textout::RecordText text = textout::render_two_value(record(k).per_unit, record(k).megawatts);
    return std::string(text.bytes + 10, 10);
  };
  // Exactly halfway at three decimals, 27 hours of year 1.
  int halfway = 0;
  for (std::size_t k = 1; k <= 8736; ++k) {
    const double thousandths = static_cast<double>(record(k).megawatts) * 1000.0;
    if (thousandths - std::floor(thousandths) == 0.5) ++halfway;
  }
  EXPECT_EQ(halfway, 27);
  for (const std::size_t k : {1489u, 2336u}) EXPECT_EQ(mw_field(k), "  1186.312") << "line " << k;
  EXPECT_EQ(mw_field(1844), "  1528.312");
  EXPECT_EQ(mw_field(2332), "  1058.062");
  for (const std::size_t k : {2342u, 2343u, 2351u}) EXPECT_EQ(mw_field(k), "  1442.812") << "line " << k;
  for (const std::size_t k : {3939u, 3942u}) EXPECT_EQ(mw_field(k), "  1407.562") << "line " << k;
  EXPECT_EQ(mw_field(6380), "  1485.562");
  EXPECT_EQ(mw_field(7004), "  1953.312");
  EXPECT_EQ(mw_field(7399), "  1735.812");
  for (const std::size_t k : {6389u, 6557u}) EXPECT_EQ(mw_field(k), "  1132.188") << "line " << k;
  for (const std::size_t k : {562u, 563u, 572u}) EXPECT_EQ(mw_field(k), "  2236.188") << "line " << k;
}

TEST_F(LoadModel, RecordTextOfBothKinds) {
  const textout::RecordText first = textout::render_two_value(record(1).per_unit, record(1).megawatts);
  EXPECT_EQ(std::string(first.bytes, first.size), " 0.5371122  1530.770\r\n");
  const textout::RecordText peak = textout::render_two_value(record(8442).per_unit, record(8442).megawatts);
  EXPECT_EQ(std::string(peak.bytes, peak.size), " 1.0000000  2850.000\r\n");
  const textout::RecordText lowest = textout::render_two_value(record(6365).per_unit, record(6365).megawatts);
  EXPECT_EQ(std::string(lowest.bytes + 10, 12), "   965.616\r\n");
  const textout::RecordText last = textout::render_one_value(record(262080).per_unit);
  EXPECT_EQ(std::string(last.bytes, last.size), " 0.5783400\r\n");
  EXPECT_FALSE(first.overflowed || last.overflowed);
}

// The text a later year's record gets in the load file: year 1's, where it
// kept one for the value, or the value's own.
textout::RecordText later_text(textout::RepeatedRecords& repeated, float per_unit) {
  const textout::RecordText* const kept = repeated.later_year(per_unit);
  return kept != nullptr ? *kept : textout::render_one_value(per_unit);
}

TEST_F(LoadModel, EveryRecordAgreesWithAnIndependentExactConversion) {
  // glibc's printf converts exactly and takes ties to the even digit: a
  // second, independent rendering of all 262080 records, against the texts
  // the load file writes, which years 2 to 30 take from year 1.
  static textout::RepeatedRecords repeated;
  for (std::size_t k = 1; k <= sink->records.size(); ++k) {
    const Record& r = record(k);
    char expected[64];
    if (r.two_value) {
      std::snprintf(expected, sizeof expected, "%10.7f%10.3f\r\n", static_cast<double>(r.per_unit),
                    static_cast<double>(r.megawatts));
    } else {
      std::snprintf(expected, sizeof expected, "%10.7f\r\n", static_cast<double>(r.per_unit));
    }
    const textout::RecordText text =
        r.two_value ? repeated.first_year(r.per_unit, r.megawatts) : later_text(repeated, r.per_unit);
    ASSERT_EQ(std::string(text.bytes, text.size), expected) << "record " << k;
  }
}

TEST(RepeatedRecords, ALaterYearThatDiffersFromYearOneIsWrittenFromItsOwnValues) {
  // An altered shape whose years do vary: year 1 of three hours, then a
  // year that repeats hour 1, differs at hour 2 (by one unit in the last
  // place, and by a value whose field is asterisks), repeats hour 3, and a
  // third year that repeats year 1 again. Every later record is what a fresh
  // rendering of its own value gives, bytes and flag.
  static textout::RepeatedRecords repeated;
  const float year_one[] = {0.5f, 0.25f, 1.0e6f};
  for (const float value : year_one) repeated.first_year(value, 1425.0f);
  const float later[] = {0.5f, std::nextafter(0.25f, 1.0f), 1.0e6f, 0.5f, 0.25f, 1.0e6f, 0.5f, 1.0e7f};
  for (const float value : later) {
    SCOPED_TRACE(value);
    const textout::RecordText expected = textout::render_one_value(value);
    const textout::RecordText got = later_text(repeated, value);
    EXPECT_EQ(std::string(got.bytes, got.size), std::string(expected.bytes, expected.size));
    EXPECT_EQ(got.overflowed, expected.overflowed);
  }
  EXPECT_EQ(std::string(later_text(repeated, 0.25f).bytes, 12), " 0.2500000\r\n");
  // A text that overflowed is never handed out again: each later record of
  // its value is rendered, and its overflow reported, anew.
  for (int hour = 0; hour < 3; ++hour) {
    const float value = year_one[hour % 3];
    EXPECT_EQ(repeated.later_year(value) == nullptr, value == 1.0e6f) << value;
  }
  // Nothing kept yet: rendered all the same.
  static textout::RepeatedRecords empty;
  EXPECT_EQ(empty.later_year(0.5f), nullptr);
}

TEST(LoadModelShape, WeekendProfilesFollowTheSeason) {
  // Mark each profile with its own number in every hour: the per-unit value
  // then names the profile of each day.
  LoadShape shape = test_system.load;
  for (std::int32_t w = 1; w <= weeks; ++w) shape.WEEKPK(w) = 1.0f;
  for (std::int32_t d = 1; d <= days_per_week; ++d) shape.DAYPK(d) = 1.0f;
  for (std::int32_t p = 1; p <= profiles; ++p) {
    for (std::int32_t h = 1; h <= hours_per_day; ++h) shape.HOURPK(h, p) = static_cast<float>(p) / 8.0f;
  }
  struct Days final : textout::RecordSink {
    void write_two_value(float per_unit, float) override { profile.push_back(static_cast<int>(per_unit * 8.0f)); }
    void write_one_value(float) override {}
    std::vector<int> profile;
  } days;
  HourlyLoads LOAD;
  run_load_model(shape, days, LOAD);
  auto profile_of = [&](int week, int day) { return days.profile.at(static_cast<std::size_t>(((week - 1) * 7 + day - 1) * 24)); };
  for (int week = 1; week <= 52; ++week) {
    const int weekend = (week >= 9 && week <= 17) || (week >= 31 && week <= 43) ? 6 : (week >= 18 && week <= 30) ? 4 : 2;
    EXPECT_EQ(profile_of(week, 5), weekend - 1) << "week " << week;
    EXPECT_EQ(profile_of(week, 6), weekend) << "week " << week;
    EXPECT_EQ(profile_of(week, 7), weekend) << "week " << week;
  }
}

}  // namespace
}  // namespace adequacy::study
