// Loss-of-load indices of year 1: LOLH, the expected hours a year in which
// the available capacity is below the load, and LOLE, the sum of each day's
// largest hourly loss-of-load probability.
#pragma once

#include "study/tables.h"

namespace adequacy::study {

struct Indices {
  double DSUM = 0.0;  // LOLE, days a year
  double HSUM = 0.0;  // LOLH, hours a year
  Table<float, 1, days_per_year> daily_maximum;
};

// The probability that the available capacity (whole MW) is below `load`:
// COPT at MAXGEN less the load rounded up to whole MW, or 0.0 where the
// table does not reach.
float loss_of_load_probability(float load, const OutageTable& COPT, CheckedInt MAXGEN);

void evaluate_indices(const HourlyLoads& LOAD, const OutageTable& COPT, CheckedInt MAXGEN, Indices& indices);

}  // namespace adequacy::study
