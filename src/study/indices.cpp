#include "study/indices.h"

#include "runtime/ending.h"

namespace adequacy::study {

float loss_of_load_probability(float load, const OutageTable& COPT, CheckedInt MAXGEN) {
  CheckedInt IL = runtime::truncate_to_int(static_cast<double>(load));
  const double fraction = static_cast<double>(load) - IL.to_double();
  // Tested with the truncated load: the table ends at copt_top.
  if (MAXGEN - IL > copt_top) return 0.0f;
  if (fraction > 0.0) ++IL;
  return COPT(MAXGEN - IL);
}

void evaluate_indices(const HourlyLoads& LOAD, const OutageTable& COPT, CheckedInt MAXGEN, Indices& indices) {
  float day_maximum = 0.0f;
  CheckedInt hour_of_day = 0;
  CheckedInt day = 0;
  for (CheckedInt K = 1; K <= hours_per_year; ++K) {
    const float probability = loss_of_load_probability(LOAD(K), COPT, MAXGEN);
    indices.HSUM = indices.HSUM + static_cast<double>(probability);
    ++hour_of_day;
    // Only a strictly greater value replaces the day's maximum.
    if (probability > day_maximum) day_maximum = probability;
    if (hour_of_day == hours_per_day) {
      runtime::serve_noted_event();
      ++day;
      indices.daily_maximum(day) = day_maximum;
      indices.DSUM = indices.DSUM + static_cast<double>(day_maximum);
      day_maximum = 0.0f;
      hour_of_day = 0;
    }
  }
}

}  // namespace adequacy::study
