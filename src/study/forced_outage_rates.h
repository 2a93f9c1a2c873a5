// The forced outage rate of each unit type: MTTR / (MTTR + MTTF).
#pragma once

#include "study/tables.h"

namespace adequacy::study {

void compute_forced_outage_rates(const UnitTypes& units, RateTable& FOR);

}  // namespace adequacy::study
