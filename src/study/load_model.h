// The chronological load model: 30 identical years of hourly loads to the
// record sink (year 1 with its MW value), and year 1's MW loads kept in LOAD.
#pragma once

#include "study/tables.h"
#include "textout/record_sink.h"

namespace adequacy::study {

void run_load_model(const LoadShape& shape, textout::RecordSink& records, HourlyLoads& LOAD);

}  // namespace adequacy::study
