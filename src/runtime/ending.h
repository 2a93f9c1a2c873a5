// Who ends the process. A console event may end it (from a signal handler on
// the thread that computes, or on Windows from a thread of its own) while the
// study is reporting a failure: the first to claim the ending runs the exit
// sequence and chooses the status; a thread that reaches an end afterwards
// waits, silent, for the process to end, and a later event is ignored.
#pragma once

namespace adequacy::runtime {

// True when this thread ends the process: it is the first to claim it, or
// claimed it before.
bool claim_ending();
// For a console event: true only when nothing has claimed the ending yet. The
// event may be served on the thread that computes, interrupting it, so a
// claim that thread made earlier does not count as the event's own.
bool claim_ending_if_free();
// True when this thread has claimed the ending.
bool ending_here();
// True when another thread has claimed the ending.
bool ending_elsewhere();

}  // namespace adequacy::runtime
