// The capacity outage probability table, unit by unit and at the end.
#include <gtest/gtest.h>

#include "bits.h"
#include "decimal_match.h"
#include "study/forced_outage_rates.h"
#include "study/outage_table.h"

#include <array>
#include <cstdint>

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

// The table by the plain recursion, every pass over the whole table: the
// reference a bounded pass must reproduce bit for bit.
std::array<float, copt_top + 2> plain_recursion(const UnitTypes& units, const RateTable& FOR, float TRUNCP) {
  std::array<float, copt_top + 2> table{};  // table[x + 1] is COPT(x)
  table[0] = 1.0f;
  for (std::int32_t i = 1; i <= unit_types; ++i) {
    const std::int32_t C = units.CAP(i).value();
    const float q = FOR(i);
    const auto p = static_cast<float>(1.0 - static_cast<double>(q));
    for (std::int32_t unit = 1; unit <= units.NUNIT(i).value(); ++unit) {
      for (std::int32_t x = copt_top; x >= 0; --x) {
        const std::int32_t y = x - C < 0 ? -1 : x - C;
        const double v = static_cast<double>(q) * static_cast<double>(table[static_cast<std::size_t>(y + 1)]) +
                         static_cast<double>(p) * static_cast<double>(table[static_cast<std::size_t>(x + 1)]);
        table[static_cast<std::size_t>(x + 1)] = v < static_cast<double>(TRUNCP) ? 0.0f : static_cast<float>(v);
      }
    }
  }
  return table;
}

TEST(OutageTable, UnitsAddedInTwoCallsGiveTheTableOfOne) {
  RateTable FOR;
  compute_forced_outage_rates(test_system.units, FOR);
  const std::array<float, copt_top + 2> reference = plain_recursion(test_system.units, FOR, test_system.TRUNCP);
  // The first call takes the units up to a point in table order, the second
  // the rest: the order of the one call.
  const std::initializer_list<std::int32_t> splits[] = {
      {1},                      // one unit, then 31
      {5, 4, 6},                // the small types, then the large ones
      {5, 4, 6, 4, 3, 4, 3, 1, 1},  // all but the last unit
      {5, 4, 6, 4, 3, 2},       // halfway through a type
  };
  for (const auto& split : splits) {
    const UnitTypes first = with_units(split);
    UnitTypes rest = test_system.units;
    for (std::int32_t i = 1; i <= unit_types; ++i) rest.NUNIT(i) -= first.NUNIT(i);
    OutageTable COPT = initial_outage_table();
    const CheckedInt first_capacity = build_outage_table(first, FOR, test_system.TRUNCP, COPT);
    const CheckedInt rest_capacity = build_outage_table(rest, FOR, test_system.TRUNCP, COPT);
    EXPECT_EQ(first_capacity + rest_capacity, 3405);
    std::int32_t differing = 0;
    for (std::int32_t x = -1; x <= copt_top; ++x) {
      if (bits(COPT(x)) != bits(reference[static_cast<std::size_t>(x + 1)])) ++differing;
    }
    EXPECT_EQ(differing, 0) << "first call's units " << first.NUNIT(1).value() << ", " << first.NUNIT(2).value()
                            << ", ...";
    EXPECT_TRUE(shows_as(COPT(100), "0.517609596"));
  }
  // The one call of the program, to the same reference.
  const Built all = build(test_system.units);
  for (std::int32_t x = -1; x <= copt_top; ++x) {
    ASSERT_EQ(bits(all.COPT(x)), bits(reference[static_cast<std::size_t>(x + 1)])) << x;
  }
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

// A unit of negative capacity (only an altered table has one) makes every
// pass look up x - C above the table's end: the first entry it replaces
// already reads outside the table, whether the table starts empty or holds
// units, and whatever the unit's place among the others.
TEST(OutageTableDeathTest, ANegativeCapacityReadsBeyondTheTableEnd) {
  for (const std::int32_t capacity : {-1, -50, -4000}) {
    for (const std::int32_t first : {1, 5}) {
      SCOPED_TRACE("capacity " + std::to_string(capacity) + ", type " + std::to_string(first));
      UnitTypes units = test_system.units;
      units.CAP(first) = capacity;
      EXPECT_EXIT(build(units), ::testing::ExitedWithCode(161),
                  "severe \\(161\\): Program Exception - array bounds exceeded");
    }
  }
}

}  // namespace
}  // namespace adequacy::study
