// The study's console report: the notice, the rates and the four results.
#pragma once

#include "study/indices.h"
#include "study/tables.h"

namespace adequacy::study {

void print_notice();
void print_forced_outage_rates(const RateTable& FOR);
void print_results(const Indices& indices, CheckedInt MAXGEN, const OutageTable& COPT);

}  // namespace adequacy::study
