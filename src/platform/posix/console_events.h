// The signals that end a run, within the POSIX backend. A handler only notes
// the first one; the study serves it at its next safe point (a line's
// release, a blocking call that a signal interrupted, a pass of the
// computations that write nothing), so the ending runs as ordinary code.
#pragma once

#include <atomic>
#include <csignal>

namespace adequacy::platform::posix {

// The first console event or request to end that came and has not been
// served, as its signal number, or 0 (or `closed`). The program's own
// (hidden): every record's release reaches it directly, not through the
// global offset table. A plain word: noting it is a load and a store on
// every architecture (an atomic's compare-and-swap is a library call on
// armel and aarch64).
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t first_noted;

// What the hold before the ending's claim leaves when nothing was noted:
// no signal is noted from then on.
inline constexpr int closed = -1;

// The handler of every console and ending signal: it notes the first and
// returns, touching nothing else (errno included). A handler that
// interrupts another between its look and its store is overwritten by it:
// the signal that came first stays noted. Interrupted, a blocking call
// returns EINTR, and the study serves the event there.
void note_signal_handler(int signal_number);
inline void note_signal(int signal_number) {
  if (first_noted == 0) first_noted = signal_number;
}

// The safe point: the noted event, if any, served now. Out of line, as only
// a noted event reaches it.
[[gnu::noinline, gnu::cold]] void serve_noted();
inline void serve_if_noted() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (first_noted != 0) [[unlikely]] serve_noted();
}

// Every signal whose default action ends the process: blocked for good from
// the hold that comes before the ending's claim. Fault signals are not among
// them: a fault of the program's own (a walk that runs out of stack) must
// still reach the guard; one another process sends is only noted.
void terminating_signal_mask(sigset_t& mask);

// Whether a fault signal's si_code says another process sent it.
bool sent_by_a_process(int si_code);

// Ends the process by `signal_number` with its default action.
[[noreturn]] void end_by_default_action(int signal_number);

}  // namespace adequacy::platform::posix
