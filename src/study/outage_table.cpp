#include "study/outage_table.h"

#include "runtime/ending.h"
#include "runtime/single.h"

namespace adequacy::study {

namespace {

// The highest x with COPT(x) not 0, or -1 where every entry from 0 up is 0:
// a plain walk down the elements, which the table's bounds contain.
CheckedInt highest_outage(const OutageTable& COPT) {
  const auto entries = COPT.elements();  // COPT(-1) first
  std::size_t i = entries.size();
  while (i > 1 && entries[i - 1] == 0.0f) --i;
  return CheckedInt(static_cast<std::int32_t>(i) - 2);
}

}  // namespace

CheckedInt build_outage_table(const UnitTypes& units, const RateTable& FOR, float TRUNCP, OutageTable& COPT) {
  CheckedInt MAXGEN = 0;
  // No entry above `highest` is non-zero. A unit of C MW moves it up by at
  // most C: above highest + C both terms of an entry are 0 before the unit
  // and after it, so each pass starts there. Found from the table itself, so
  // a table that already holds units is added to exactly.
  CheckedInt highest = highest_outage(COPT);
  for (CheckedInt i = 1; i <= unit_types; ++i) {
    if (units.NUNIT(i) < 1) continue;
    const CheckedInt C = units.CAP(i);
    const float q = FOR(i);
    const float p = runtime::to_single(1.0 - static_cast<double>(q));
    for (CheckedInt unit = 1; unit <= units.NUNIT(i); ++unit) {
      runtime::serve_noted_event();
      MAXGEN += C;
      // Up by C at most, and never past the table's end (in this form the
      // compiler knows each pass stays inside the table). A unit of negative
      // capacity (an altered table) reads x - C above every x it replaces:
      // its pass starts at the table's end, as a pass over the whole table
      // does, so the first look-up beyond the end is reported there.
      const CheckedInt reach = C > copt_top || C < 0 ? CheckedInt(copt_top) : highest + C;
      highest = reach < copt_top ? reach : CheckedInt(copt_top);
      // Descending, so COPT(y), y < x, still holds its value from before this
      // unit when COPT(x) is replaced. COPT(-1) = 1 is never written.
      for (CheckedInt x = highest; x >= 0; --x) {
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
