// The run's ending, in one place: who ends the run, which signals are held
// from when, which report and status win, and the order of the last steps.
//
// The rule: the first to claim the ending chooses the status, and its report
// completes. From the claim on, no signal or event that could end the
// process is delivered (platform::hold_ending_signals); a later one changes
// nothing, and ending the process discards it.
//
//   event                     | nothing claimed       | a line being written  | ending claimed
//   --------------------------+-----------------------+-----------------------+----------------------
//   control-C, control-BREAK, | claim; error (200),   | noted, served once    | not delivered
//   window-CLOSE              | no traceback; exit    | the line is whole (or |
//                             | sequence; SIGINT      | at once when its      |
//                             | (130), 1, 2           | write waits with none |
//                             |                       | of the line out)      |
//   request to end (SIGTERM,  | its default action,   | noted; its default    | not delivered
//   USR1, USR2, ALRM, VTALRM, | no report             | action once the line  |
//   PROF; a fault signal that |                       | is whole              |
//   another process sent)     |                       |                       |
//   severe report (a failed   | claim; report with    | made after the line   | by the claimer: made
//   output, bounds, overflow) | traceback; exit       |                       | (a close failing in
//                             | sequence; its code    |                       | the exit sequence:
//                             |                       |                       | severe (28), its code);
//                             |                       |                       | by another thread: it
//                             |                       |                       | waits, silent
//   processor fault           | claim; report with traceback from the faulting statement;
//                             | exit sequence; its code (never resumed)
//   floating underflow        | claim; error (74) with traceback; the study is left; exit
//                             | sequence with info (300); 0x8000004A
//   the study's own end       | claim; exit sequence; | --                    | a second request: 0
//                             | 0                     |                       | at once
//
// The exit sequence: the underflow summary, then, once a run, every
// connected output closed in the order connected.
//
// An event is only noted where it comes (a signal handler, the system's
// console thread); the study serves it on its own thread at its next safe
// point, so an event's ending is ordinary code. The processor faults are the
// one exception: handled where they happen, inside their handler, with a
// traceback from the faulting statement, and the program never resumes
// after one. What that handler reaches is marked signal-safe.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace adequacy::runtime {

// --- The claim ------------------------------------------------------------

// Signal-safe. True when this thread ends the process: it is the first to
// claim it, or claimed it before. The ending signals are held from here on.
bool claim_ending();
// Signal-safe. For a noted event: true only when nothing has claimed the
// ending yet. The study serves it at a safe point that its own ending may
// pass too (a report's interrupted write), so a claim the study made earlier
// does not count as the event's own.
bool claim_ending_if_free();
// Signal-safe. True when this thread has claimed the ending.
bool ending_here();
// Signal-safe. True when another thread has claimed the ending.
bool ending_elsewhere();

// --- The outputs the exit sequence closes ----------------------------------

// The load file and standard output. Nothing is buffered, so completing one
// is closing it. Its functions are signal-safe.
class ConnectedOutput {
 public:
  virtual std::int32_t unit_number() const = 0;
  virtual const char* file_name() const = 0;
  virtual platform::Status close() = 0;

 protected:
  ~ConnectedOutput() = default;
};

// Called once by each output when it is connected; closed in that order.
void register_output(ConnectedOutput& output);

// --- The ends ---------------------------------------------------------------

// The underflow summary, then, once a run, every connected output closed.
// A close that fails is a severe report, which ends the run.
void exit_sequence();

// The study's normal end: nothing printed, status 0.
[[noreturn]] void stop_run();

// A safe point of the study's computations that write nothing (a pass of
// the outage table, a day of the indices): an event noted since the last
// one is served now, so it waits for no more than a pass.
inline void serve_noted_event() { platform::serve_noted_event(); }

// Serves a noted event on the study's thread: control-C, control-BREAK and
// a closed window with the report line, the exit sequence and the event's
// status; a request to end by its default action, without a report.
// Returns when the ending is already claimed.
void on_console_event(platform::ConsoleEvent event);

}  // namespace adequacy::runtime
