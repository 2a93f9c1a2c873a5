// Waiting for a child's state rather than for a time: a test that needs the
// run to be at a point (sleeping in a write, past its first record, holding
// a signal) looks until it is there, however loaded the machine. There is no
// time limit: a run that never gets there is ended by the test's timeout.
#pragma once

#include <functional>
#include <string>

namespace adequacy::testing {

// The state letter of /proc/PID/stat ('R', 'S', 'D', ...), or 'Z' once the
// process has ended or is gone.
char process_state(int pid);

// Looks every millisecond until `ready()`; false when `pid` ended first.
bool wait_for(int pid, const std::function<bool()>& ready);

// Until `pid` sleeps (a write, poll or open that waits); false when it ended.
bool wait_until_sleeping(int pid);
// Until `pid` sleeps in a write to a pipe nobody reads.
bool wait_until_blocked_in_a_pipe(int pid);
// Until `path` holds at least one byte.
bool wait_for_bytes(int pid, const std::string& path);
// Until `signal_number`, sent to `pid`, is no longer waiting to be taken:
// its handler has run, or it is held by the process's mask.
bool wait_until_taken(int pid, int signal_number);
// Until `pid` has ended (it is not reaped).
void wait_until_ended(int pid);

}  // namespace adequacy::testing
