// The capacity outage probability table by recursive unit addition:
// COPT(x) is the probability that more than x MW is on forced outage.
#pragma once

#include "study/tables.h"

namespace adequacy::study {

// Adds every unit to COPT, type by type in table order, and returns the
// capacity MAXGEN of those units. Sums below TRUNCP are stored as 0.0. COPT
// may be initial_outage_table() or a table other units were added to before:
// adding units in two calls gives the table of adding them in one.
CheckedInt build_outage_table(const UnitTypes& units, const RateTable& FOR, float TRUNCP, OutageTable& COPT);

}  // namespace adequacy::study
