// The one test system the program studies: 9 unit types with their failure
// and repair data, and a load model of 52 weeks x 7 days x 24 hours. Every
// real is the single nearest the decimal written in tables.cpp.
#pragma once

#include <cstdint>

#include "runtime/checked_int.h"
#include "runtime/table.h"

namespace adequacy::study {

using runtime::CheckedInt;
using runtime::Table;
using runtime::Table2;

inline constexpr std::int32_t unit_types = 9;
inline constexpr std::int32_t weeks = 52;
inline constexpr std::int32_t days_per_week = 7;
inline constexpr std::int32_t hours_per_day = 24;
inline constexpr std::int32_t profiles = 6;
inline constexpr std::int32_t hours_per_year = weeks * days_per_week * hours_per_day;  // 8736
inline constexpr std::int32_t days_per_year = weeks * days_per_week;                   // 364
inline constexpr std::int32_t years = 30;
// The outage table ends at 3000 MW, below the installed 3405 MW.
inline constexpr std::int32_t copt_top = 3000;

struct UnitTypes {
  Table<CheckedInt, 1, unit_types> NUNIT;  // units of the type
  Table<CheckedInt, 1, unit_types> CAP;    // MW per unit
  Table<CheckedInt, 1, unit_types> MTTF;   // mean time to failure, hours
  Table<CheckedInt, 1, unit_types> MTTR;   // mean time to repair, hours
};

struct LoadShape {
  float PEAK;                                   // annual peak, MW
  Table<float, 1, weeks> WEEKPK;                // weekly peak, fraction of PEAK
  Table<float, 1, days_per_week> DAYPK;         // daily peak, fraction of the weekly peak
  Table<CheckedInt, 1, weeks> SEASON;           // weekday profile of the week; weekend is one more
  Table2<float, 1, hours_per_day, 1, profiles> HOURPK;  // hourly load, fraction of the daily peak
};

struct TestSystem {
  UnitTypes units;
  LoadShape load;
  // Below this a computed outage probability is stored as 0.0: nothing is
  // ever stored as a subnormal single.
  float TRUNCP;
};

// The working arrays the run fills.
using RateTable = Table<float, 1, unit_types>;            // FOR
using HourlyLoads = Table<float, 1, hours_per_year>;      // LOAD, MW
using OutageTable = Table<float, -1, copt_top>;           // COPT

extern const TestSystem test_system;

// COPT before any unit: an outage of 0 MW with certainty.
OutageTable initial_outage_table();

}  // namespace adequacy::study
