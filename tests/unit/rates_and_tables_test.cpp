// The built-in test system and the forced outage rates derived from it.
#include <gtest/gtest.h>

#include "bits.h"
#include "study/forced_outage_rates.h"
#include "study/tables.h"

namespace adequacy::study {
namespace {

using adequacy::testing::bits;

TEST(TestSystem, ThirtyTwoUnitsOf3405MegawattsAndAPeakOfExactlyOne) {
  const UnitTypes& units = test_system.units;
  std::int32_t count = 0;
  std::int32_t capacity = 0;
  for (std::int32_t i = 1; i <= unit_types; ++i) {
    count += units.NUNIT(i).value();
    capacity += units.NUNIT(i).value() * units.CAP(i).value();
  }
  EXPECT_EQ(count, 32);
  EXPECT_EQ(capacity, 3405);
  // Compared as a bit pattern, so even a change in the last binary digit fails the test.
  EXPECT_EQ(bits(test_system.TRUNCP), 0x02081CEAu);

  // The largest hourly fraction is exactly 1.0: week 51, day 2, hours 18 and 19.
  const LoadShape& load = test_system.load;
  double largest = 0.0;
  int where = 0;
  for (std::int32_t w = 1; w <= weeks; ++w) {
    for (std::int32_t d = 1; d <= days_per_week; ++d) {
      // Days 1 to 5 use the season's own profile and days 6 and 7 the one after it: a SEASON value
      // of 1 gives profile 1 on day 5 and profile 2 on day 6.
      const std::int32_t p = load.SEASON(w).value() + (d > 5 ? 1 : 0);
      // ASSERT, not EXPECT: a profile out of range ends the test here, before p becomes a
      // subscript of HOURPK.
      ASSERT_GE(p, 1);
      ASSERT_LE(p, profiles);
      for (std::int32_t h = 1; h <= hours_per_day; ++h) {
        const double fraction = static_cast<double>(load.WEEKPK(w)) * static_cast<double>(load.DAYPK(d)) *
                                static_cast<double>(load.HOURPK(h, p));
        // Strictly greater, so of equal hours the first is kept: hour 18, not its tie at 19.
        if (fraction > largest) {
          // Week, day and hour packed as decimal digits: 51 * 10000 + 2 * 100 + 18 = 510218.
          largest = fraction;
          where = w * 10000 + d * 100 + h;
        }
      }
    }
  }
  EXPECT_EQ(largest, 1.0);
  EXPECT_EQ(where, 510218);
}

TEST(ForcedOutageRates, NineSinglesNearestTheQuotients) {
  RateTable FOR;
  compute_forced_outage_rates(test_system.units, FOR);
  const std::uint32_t expected[] = {0x3CA3D70A, 0x3DCCCCCD, 0x3C23D70A, 0x3CA3D70A, 0x3D23D70A,
                                    0x3D23D70A, 0x3D4CCCCD, 0x3DA3D70A, 0x3DF5C28F};
  for (std::int32_t i = 1; i <= unit_types; ++i) {
    // FOR counts unit types from 1, the array from 0.
    EXPECT_EQ(bits(FOR(i)), expected[i - 1]) << "type " << i;
  }
}

}  // namespace
}  // namespace adequacy::study
