// The signals that end a run, within the POSIX backend: the write that was
// interrupted waiting on a stalled pipe or terminal serves the one that
// arrived while held (nothing of its line went out, and the event need not
// wait for a reader that may never come), and the process ends by a signal
// where a shell must see that it was killed.
#pragma once

namespace adequacy::platform::posix {

// Delivers the event noted while held, if there is one.
void serve_held_event();

// A request to end the process by `signal_number`'s default action, without
// a report: at once, or, while a line is being written, once it is whole.
void request_ending(int signal_number);

// Ends the process by `signal_number` with its default action; returns only
// if that action does not end it.
void end_by_default_action(int signal_number);

}  // namespace adequacy::platform::posix
