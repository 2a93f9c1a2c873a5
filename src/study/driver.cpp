#include "study/driver.h"

#include "runtime/ending.h"
#include "runtime/startup.h"
#include "study/forced_outage_rates.h"
#include "study/indices.h"
#include "study/load_model.h"
#include "study/outage_table.h"
#include "study/report.h"
#include "textout/loadfile.h"

namespace adequacy::study {

namespace {
// The working arrays live for the whole run; each is written by one step.
RateTable FOR;
HourlyLoads LOAD;
OutageTable COPT = initial_outage_table();
Indices indices;
}  // namespace

void run_study_of(const TestSystem& system) {
  runtime::install_floating_point_policy();
  textout::LoadFile& load_file = textout::load_file();
  load_file.connect();
  runtime::serve_noted_event();
  print_notice();
  compute_forced_outage_rates(system.units, FOR);
  print_forced_outage_rates(FOR);
  run_load_model(system.load, load_file, LOAD);
  const CheckedInt MAXGEN = build_outage_table(system.units, FOR, system.TRUNCP, COPT);
  evaluate_indices(LOAD, COPT, MAXGEN, indices);
  print_results(indices, MAXGEN, COPT);
  runtime::stop_run();
}

void run_study() { run_study_of(test_system); }

}  // namespace adequacy::study
