// The capacity outage probability table by recursive unit addition:
// COPT(x) is the probability that more than x MW is on forced outage.
#pragma once

#include "study/tables.h"

namespace adequacy::study {

// Adds every unit to COPT, type by type in table order, and returns the
// installed capacity MAXGEN. Sums below TRUNCP are stored as 0.0. COPT
// starts as initial_outage_table() makes it: 0 from COPT(0) up.
CheckedInt build_outage_table(const UnitTypes& units, const RateTable& FOR, float TRUNCP, OutageTable& COPT);

}  // namespace adequacy::study
