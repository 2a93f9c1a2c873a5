#include "runtime/ending.h"

#include <atomic>

#include "runtime/processor_events.h"
#include "runtime/report_line.h"
#include "runtime/reporter.h"

namespace adequacy::runtime {

namespace {
// The thread that claimed the ending, as the platform names it (never
// thread-local storage, which some targets reach by a library call).
std::atomic<std::uintptr_t> owner{0};

std::uintptr_t this_thread() { return platform::current_thread(); }

constexpr int max_outputs = 4;
ConnectedOutput* outputs[max_outputs];
// Published with release: the exit sequence may run inside a fault's
// handler as well as on the study's thread.
std::atomic<int> output_count{0};
// Word-sized: a byte-wide exchange is a library call on some targets (riscv64).
std::atomic<int> outputs_closed{0};
std::atomic<int> stop_requested{0};

void write_underflow_summary() {
  if (underflow_count() != 0) write_report_line(condition::underflow_summary, {underflow_count()});
}

// Closes every output once a run; the first whose close failed,
// or nullptr. A later exit sequence (the report of a failed close ends the
// run again) closes nothing.
ConnectedOutput* close_outputs_once() {
  if (outputs_closed.exchange(1) != 0) return nullptr;
  const int count = output_count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    if (outputs[i]->close()) return outputs[i];
  }
  return nullptr;
}
}  // namespace

// Hold, then claim: a signal that came between a claim and its hold would
// end the process before the claimer's report. Holding when the claim then
// fails changes nothing, since the run is ending already.
bool claim_ending() {
  platform::hold_ending_signals();
  std::uintptr_t expected = 0;
  return owner.compare_exchange_strong(expected, this_thread()) || expected == this_thread();
}

bool claim_ending_if_free() {
  platform::hold_ending_signals();
  std::uintptr_t expected = 0;
  return owner.compare_exchange_strong(expected, this_thread());
}

bool ending_here() { return owner.load() == this_thread(); }

bool ending_elsewhere() {
  const std::uintptr_t current = owner.load();
  return current != 0 && current != this_thread();
}

void register_output(ConnectedOutput& output) {
  const int count = output_count.load(std::memory_order_relaxed);
  if (count == max_outputs) return;
  outputs[count] = &output;
  output_count.store(count + 1, std::memory_order_release);
}

void exit_sequence() {
  write_underflow_summary();
  if (ConnectedOutput* failed = close_outputs_once()) {
    report_condition(condition::close_error, {failed->unit_number(), failed->file_name()});
  }
}

void stop_run() {
  if (stop_requested.exchange(1) != 0) platform::end_process(0);
  // The last safe point: an event noted before the hold ends the run by
  // itself; one that comes later is held, and the run is complete.
  platform::hold_ending_signals();
  platform::serve_noted_event();
  if (!claim_ending()) platform::wait_for_end();
  exit_sequence();
  platform::end_process(0);
}

void on_console_event(platform::ConsoleEvent event) {
  // A run that is already ending keeps its own report and status.
  if (!claim_ending_if_free()) return;
  using platform::ConsoleEvent;
  if (event == ConsoleEvent::request_to_end) platform::end_process_as_requested();
  const char* word = event == ConsoleEvent::control_c       ? "control-C"
                     : event == ConsoleEvent::control_break ? "control-BREAK"
                                                            : "window-CLOSE";
  write_report_line(condition::program_aborting, {word});
  // The exit sequence, with its reports as lines alone, as a console
  // event's report is.
  write_underflow_summary();
  if (ConnectedOutput* failed = close_outputs_once()) {
    write_report_line(condition::close_error, {failed->unit_number(), failed->file_name()});
    platform::end_process(condition::close_error.value);
  }
  if (event == ConsoleEvent::control_c) platform::end_process_by_control_c();
  platform::end_process(event == ConsoleEvent::control_break ? 1 : 2);
}

}  // namespace adequacy::runtime
