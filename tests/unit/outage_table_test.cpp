// The capacity outage probability table, unit by unit and at the end.
#include <gtest/gtest.h>

#include "bits.h"
#include "decimal_match.h"
#include "study/forced_outage_rates.h"
#include "study/outage_table.h"

namespace adequacy::study {
namespace {

using adequacy::testing::bits;
using adequacy::testing::shows_as;

// The test system with only the first `counts` of each type's units.
UnitTypes with_units(std::initializer_list<std::int32_t> counts) {
  UnitTypes units = test_system.units;
  std::int32_t i = 1;
  for (const std::int32_t count : counts) units.NUNIT(i++) = count;
  for (; i <= unit_types; ++i) units.NUNIT(i) = 0;
  return units;
}

struct Built {
  OutageTable COPT = initial_outage_table();
  CheckedInt MAXGEN;
};

Built build(const UnitTypes& units, float TRUNCP = test_system.TRUNCP) {
  RateTable FOR;
  compute_forced_outage_rates(test_system.units, FOR);
  Built built;
  built.MAXGEN = build_outage_table(units, FOR, TRUNCP, built.COPT);
  return built;
}

void expect_range(const OutageTable& COPT, std::int32_t from, std::int32_t to, std::uint32_t pattern) {
  for (std::int32_t x = from; x <= to; ++x) EXPECT_EQ(bits(COPT(x)), pattern) << "COPT(" << x << ")";
}

TEST(OutageTable, FirstSecondAndFifthUnit) {
  const Built one = build(with_units({1}));
  EXPECT_EQ(one.MAXGEN, 12);
  EXPECT_EQ(one.COPT(-1), 1.0f);
  expect_range(one.COPT, 0, 11, 0x3CA3D70A);
  expect_range(one.COPT, 12, 3000, 0);

  const Built two = build(with_units({2}));
  expect_range(two.COPT, 0, 11, 0x3D22339C);
  expect_range(two.COPT, 12, 23, 0x39D1B717);
  expect_range(two.COPT, 24, 3000, 0);

  const Built five = build(with_units({5}));
  expect_range(five.COPT, 0, 11, 0x3DC4C52C);
  for (std::int32_t x = 12; x <= 23; ++x) EXPECT_TRUE(shows_as(five.COPT(x), "0.00384238712")) << x;
  EXPECT_TRUE(shows_as(five.COPT(24), "7.76191955E-05"));
  EXPECT_TRUE(shows_as(five.COPT(59), "3.19999982E-09"));
  EXPECT_EQ(five.COPT(60), 0.0f);
}

TEST(OutageTable, AllThirtyTwoUnits) {
  const Built all = build(test_system.units);
  EXPECT_EQ(all.MAXGEN, 3405);
  EXPECT_EQ(all.COPT(-1), 1.0f);
  for (std::int32_t x = 0; x <= copt_top; ++x) {
    ASSERT_GT(all.COPT(x), 0.0f) << x;
    ASSERT_LE(all.COPT(x), all.COPT(x - 1)) << x;
  }
  EXPECT_EQ(bits(all.COPT(0)), 0x3F437B9Du);
  EXPECT_EQ(bits(all.COPT(11)), 0x3F437B9Du);
  EXPECT_TRUE(shows_as(all.COPT(12), "0.73948288"));
  EXPECT_TRUE(shows_as(all.COPT(100), "0.517609596"));
  EXPECT_EQ(bits(all.COPT(555)), 0x3DAD3743u);
  EXPECT_TRUE(shows_as(all.COPT(556), "0.08457461"));
  EXPECT_TRUE(shows_as(all.COPT(1000), "0.0043150913"));
  EXPECT_TRUE(shows_as(all.COPT(2000), "7.154906E-09"));
  EXPECT_EQ(bits(all.COPT(3000)), 0x179800B1u);
}

TEST(OutageTable, FloorStoresZeroWhereASumWouldBeSubnormal) {
  // Just after the second 155 MW unit.
  const UnitTypes units = with_units({5, 4, 6, 4, 3, 2});
  const Built floored = build(units);
  expect_range(floored.COPT, 1342, 1353, 0);
  // Without the floor the same entries would be subnormal singles.
  const Built unfloored = build(units, 0.0f);
  for (std::int32_t x = 1342; x <= 1353; ++x) {
    EXPECT_GT(unfloored.COPT(x), 5.2e-39f) << x;
    EXPECT_LT(unfloored.COPT(x), 5.3e-39f) << x;
  }
}

TEST(OutageTable, TypesWithoutUnitsAddNothing) {
  UnitTypes none = test_system.units;
  none.NUNIT(1) = 0;
  UnitTypes negative = test_system.units;
  negative.NUNIT(1) = -3;
  const Built a = build(none);
  const Built b = build(negative);
  EXPECT_EQ(a.MAXGEN, 3405 - 60);
  EXPECT_EQ(b.MAXGEN, 3405 - 60);
  for (std::int32_t x = -1; x <= copt_top; ++x) ASSERT_EQ(bits(a.COPT(x)), bits(b.COPT(x))) << x;
}

}  // namespace
}  // namespace adequacy::study
