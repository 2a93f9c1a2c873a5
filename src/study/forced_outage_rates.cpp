#include "study/forced_outage_rates.h"

#include "runtime/single.h"

namespace adequacy::study {

void compute_forced_outage_rates(const UnitTypes& units, RateTable& FOR) {
  for (CheckedInt i = 1; i <= unit_types; ++i) {
    // The integer sum first; the quotient in double, stored as single.
    const CheckedInt hours = units.MTTR(i) + units.MTTF(i);
    FOR(i) = runtime::to_single(units.MTTR(i).to_double() / hours.to_double());
  }
}

}  // namespace adequacy::study
