#include "study/outage_table.h"

#include "runtime/single.h"

namespace adequacy::study {

CheckedInt build_outage_table(const UnitTypes& units, const RateTable& FOR, float TRUNCP, OutageTable& COPT) {
  CheckedInt MAXGEN = 0;
  for (CheckedInt i = 1; i <= unit_types; ++i) {
    if (units.NUNIT(i) < 1) continue;
    const CheckedInt C = units.CAP(i);
    const float q = FOR(i);
    const float p = runtime::to_single(1.0 - static_cast<double>(q));
    for (CheckedInt unit = 1; unit <= units.NUNIT(i); ++unit) {
      MAXGEN += C;
      // Descending, so COPT(y), y < x, still holds its value from before this
      // unit when COPT(x) is replaced. COPT(-1) = 1 is never written. No
      // outage exceeds the capacity added so far: COPT(x) for x >= MAXGEN
      // is 0 before the unit and after it (both of its terms are 0), so the
      // pass starts at MAXGEN.
      for (CheckedInt x = MAXGEN < copt_top ? MAXGEN : CheckedInt(copt_top); x >= 0; --x) {
        CheckedInt y = x - C;
        if (y < 0) y = -1;
        // Each product of two singles is exact; the sum is rounded once.
        const double v = static_cast<double>(q) * static_cast<double>(COPT(y)) +
                         static_cast<double>(p) * static_cast<double>(COPT(x));
        // Tested before rounding to single: nothing is stored as a subnormal.
        COPT(x) = v < static_cast<double>(TRUNCP) ? 0.0f : runtime::to_single(v);
      }
    }
  }
  return MAXGEN;
}

}  // namespace adequacy::study
