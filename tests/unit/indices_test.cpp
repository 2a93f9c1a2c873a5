// The loss-of-load indices over year 1 and the lookup rules behind them.
#include <cmath>
#include <gtest/gtest.h>

#include "bits.h"
#include "decimal_match.h"
#include "study/forced_outage_rates.h"
#include "study/indices.h"
#include "study/load_model.h"
#include "study/outage_table.h"

namespace adequacy::study {
namespace {

using adequacy::testing::bits;
using adequacy::testing::shows_as;

struct Discard final : textout::RecordSink {
  void write_two_value(float, float) override {}
  void write_one_value(float) override {}
};

class Indices_ : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    study = new Study;
    RateTable FOR;
    compute_forced_outage_rates(test_system.units, FOR);
    Discard discard;
    run_load_model(test_system.load, discard, study->LOAD);
    study->MAXGEN = build_outage_table(test_system.units, FOR, test_system.TRUNCP, study->COPT);
    evaluate_indices(study->LOAD, study->COPT, study->MAXGEN, study->indices);
  }
  static void TearDownTestSuite() { delete study; }

  struct Study {
    HourlyLoads LOAD;
    OutageTable COPT = initial_outage_table();
    CheckedInt MAXGEN;
    Indices indices;
  };
  static inline Study* study = nullptr;
};

TEST_F(Indices_, LoleAndLolhToTheBit) {
  EXPECT_EQ(bits(study->indices.DSUM), 0x3FF5E6DCAFF99CD0u);
  EXPECT_EQ(bits(study->indices.HSUM), 0x4022C9D2A6419F77u);
}

TEST_F(Indices_, DailyMaximaAreTheProbabilitiesAtEachDaysHighestLoad) {
  const char* first_days[] = {"0.00204132986", "0.00758485403", "0.00435881363", "0.00319420127",
                              "0.00245404197", "2.82765232E-05", "1.28488145E-05"};
  for (std::int32_t day = 1; day <= 7; ++day) {
    EXPECT_TRUE(shows_as(study->indices.daily_maximum(day), first_days[day - 1])) << "day " << day;
  }
  std::int32_t largest = 1;
  for (std::int32_t day = 1; day <= days_per_year; ++day) {
    if (study->indices.daily_maximum(day) > study->indices.daily_maximum(largest)) largest = day;
  }
  EXPECT_EQ(largest, 352);
  EXPECT_EQ(bits(study->indices.daily_maximum(largest)), bits(study->COPT(555)));
  // Day 1: hour 1 and the day's peak at hours 18 and 19.
  EXPECT_EQ(bits(loss_of_load_probability(study->LOAD(1), study->COPT, study->MAXGEN)), bits(study->COPT(1874)));
  EXPECT_TRUE(shows_as(study->COPT(1874), "7.91225716E-08"));
  EXPECT_EQ(bits(loss_of_load_probability(study->LOAD(18), study->COPT, study->MAXGEN)), bits(study->COPT(1120)));
  EXPECT_TRUE(shows_as(study->COPT(1120), "0.00204132986"));
}

TEST_F(Indices_, LookupRoundsTheLoadUpToWholeMegawatts) {
  const OutageTable& COPT = study->COPT;
  ASSERT_EQ(study->MAXGEN, 3405);
  struct Case {
    float load;
    std::int32_t entry;  // -2: no entry, the probability is 0.0
  };
  const Case cases[] = {
      {2850.0f, 555},
      {2849.2f, 555},
      {std::nextafter(2850.0f, 3000.0f), 554},
      {2851.0f, 554},
      {1539.0f, 1866},  // whole-number loads are not rounded up
      {965.615601f, 2439},
      {405.0f, 3000},
      {405.5f, 2999},   // MAXGEN - IL is 3000 before rounding up
      {404.9f, -2},     // the table does not reach
      {0.0f, -2},
      {3405.5f, -1},    // above the installed capacity: certain loss of load
  };
  for (const Case& c : cases) {
    const float expected = c.entry == -2 ? 0.0f : COPT(c.entry);
    EXPECT_EQ(bits(loss_of_load_probability(c.load, COPT, study->MAXGEN)), bits(expected)) << "load " << c.load;
  }
}

TEST(IndicesOfAlteredLoads, LoadsBelowTheTableAndTiesInADay) {
  OutageTable COPT = initial_outage_table();
  for (std::int32_t x = 0; x <= copt_top; ++x) COPT(x) = 1.0f / static_cast<float>(x + 2);
  HourlyLoads LOAD;
  LOAD.fill(100.0f);  // below 405 MW: contributes nothing
  // Day 2 holds the same load twice: its maximum is counted once.
  LOAD(30) = 3000.0f;
  LOAD(40) = 3000.0f;
  Indices indices;
  evaluate_indices(LOAD, COPT, 3405, indices);
  const double p = static_cast<double>(COPT(405));
  EXPECT_EQ(indices.DSUM, p);
  EXPECT_EQ(indices.HSUM, p + p);
  EXPECT_EQ(indices.daily_maximum(1), 0.0f);
  EXPECT_EQ(bits(indices.daily_maximum(2)), bits(COPT(405)));
}

}  // namespace
}  // namespace adequacy::study
