// Which thread ends the process. A console event ends it from a thread of its
// own while the study may be reporting a failure: the first thread to claim
// the ending runs the exit sequence and chooses the status; any other thread
// that reaches an end afterwards waits, silent, for the process to end.
#pragma once

namespace adequacy::runtime {

// True when this thread ends the process: it is the first to claim it, or
// claimed it before.
bool claim_ending();
// True when another thread has claimed the ending.
bool ending_elsewhere();

}  // namespace adequacy::runtime
