// The signals that end a run, within the POSIX backend: the write that was
// interrupted waiting on a stalled pipe or terminal serves the one that
// arrived while held (nothing of its line went out, and the event need not
// wait for a reader that may never come), and the process ends by a signal
// where a shell must see that it was killed.
#pragma once

#include <atomic>
#include <csignal>

namespace adequacy::platform::posix {

// Both are the program's own (hidden): every record's write reaches them
// directly, not through the global offset table.
// While set, a signal is noted and served at the release.
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t held;
// The first signal that came and has not been served, or 0.
[[gnu::visibility("hidden")]] extern std::atomic<int> first_pending;

// The hold and release of the console events, inline for the path of every
// record: a flag, and at the release one look for a noted event.
inline void hold_events() {
  held = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}
void serve_held_event();
inline void release_events() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  held = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A signal from here on finds the one noted before, which is served first,
  // whoever serves it.
  if (first_pending.load(std::memory_order_relaxed) != 0) serve_held_event();
}

// Signal-safe. Every signal whose default action ends the process: held
// while any handler of the program runs, and blocked for good from the hold
// that comes before the ending's claim. Fault signals are not among them: a
// fault of the program's own (a walk that runs out of stack) must still
// reach the guard; one another process sends is dropped after the claim
// instead.
void terminating_signal_mask(sigset_t& mask);

// Signal-safe. Whether a fault signal's si_code says another process sent it.
bool sent_by_a_process(int si_code);

// Delivers the first event noted while held, if there is one; it stays the
// one that ends the run until it is served. Signal-safe.
void serve_held_event();

// A request to end the process by `signal_number`'s default action, without
// a report: at once, or, while a line is being written, once it is whole;
// not at all once the ending is claimed. Signal-safe.
void request_ending(int signal_number);

// Signal-safe. Ends the process by `signal_number` with its default action;
// returns only if that action does not end it.
void end_by_default_action(int signal_number);

}  // namespace adequacy::platform::posix
