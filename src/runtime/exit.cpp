#include "runtime/exit.h"

#include <atomic>

#include "runtime/ending.h"
#include "runtime/processor_events.h"
#include "runtime/reporter.h"

namespace adequacy::runtime {

namespace {
constexpr int max_outputs = 4;
ConnectedOutput* outputs[max_outputs];
// Published with release: the exit sequence may run on an event thread
// (Windows) as well as in a signal handler.
std::atomic<int> output_count{0};
bool outputs_closed = false;
std::atomic<int> stop_requested{0};
}  // namespace

void register_output(ConnectedOutput& output) {
  const int count = output_count.load(std::memory_order_relaxed);
  if (count == max_outputs) return;
  outputs[count] = &output;
  output_count.store(count + 1, std::memory_order_release);
}

void exit_sequence() {
  if (underflow_count() != 0) report_condition(condition::underflow_summary, {underflow_count()});
  // A later exit sequence (a close that failed reports, and that report ends
  // the run again) repeats only the summary.
  if (outputs_closed) return;
  outputs_closed = true;
  const int count = output_count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    if (outputs[i]->close()) {
      report_condition(condition::close_error, {outputs[i]->unit_number(), outputs[i]->file_name()});
    }
  }
}

void stop_run() {
  if (stop_requested.exchange(1) != 0) platform::end_process(0);
  if (!claim_ending()) platform::wait_for_end();
  exit_sequence();
  platform::end_process(0);
}

}  // namespace adequacy::runtime
