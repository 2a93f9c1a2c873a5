#include "study/report.h"

#include "textout/console.h"

namespace adequacy::study {

namespace {
// The annual peak as a whole number of MW, for the peak-hour lookup.
constexpr std::int32_t peak_megawatts = 2850;
}  // namespace

void print_notice() {
  textout::ConsoleRenderer& out = textout::console();
  out.begin_output();
  out.put_text("SEE ZAV PU LOADS IN FILE ZAVPU.TXT");
  out.end_output();
}

void print_forced_outage_rates(const RateTable& FOR) {
  textout::ConsoleRenderer& out = textout::console();
  out.begin_output();
  out.put_text("FORs:");
  for (const float rate : FOR.elements()) out.put_single(rate);
  out.end_output();
}

void print_results(const Indices& indices, CheckedInt MAXGEN, const OutageTable& COPT) {
  textout::ConsoleRenderer& out = textout::console();
  out.begin_output();
  out.put_text("LOLE   =");
  out.put_double(indices.DSUM);
  out.end_output();
  out.begin_output();
  out.put_text("LOLH   =");
  out.put_double(indices.HSUM);
  out.end_output();
  out.begin_output();
  out.put_text("MAXGEN =");
  out.put_integer(MAXGEN.value());
  out.end_output();
  out.begin_output();
  out.put_text("LOLP PK=");
  out.put_single(COPT(MAXGEN - peak_megawatts));
  out.end_output();
}

}  // namespace adequacy::study
