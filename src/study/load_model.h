// The chronological load model: 30 identical years of hourly loads to the
// record sink (year 1 with its MW value), and year 1's MW loads kept in LOAD.
#pragma once

#include <concepts>

#include "study/tables.h"
#include "textout/loadfile.h"
#include "textout/record_sink.h"

namespace adequacy::study {

// One routine for any sink; made for the load file itself too, whose record
// path is then compiled into the loop.
template <class Records>
  requires std::same_as<Records, textout::RecordSink> || std::same_as<Records, textout::LoadFile>
void run_load_model(const LoadShape& shape, Records& records, HourlyLoads& LOAD);

extern template void run_load_model(const LoadShape&, textout::RecordSink&, HourlyLoads&);
extern template void run_load_model(const LoadShape&, textout::LoadFile&, HourlyLoads&);

// A sink of the tests' own.
inline void run_load_model(const LoadShape& shape, textout::RecordSink& records, HourlyLoads& LOAD) {
  run_load_model<textout::RecordSink>(shape, records, LOAD);
}

}  // namespace adequacy::study
