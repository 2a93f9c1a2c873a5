// Console events that arrived while held, for the write that was interrupted
// waiting on a stalled pipe or terminal: nothing of its line went out, and
// the event need not wait for a reader that may never come.
#pragma once

namespace adequacy::platform::posix {

// Delivers the event noted while held, if there is one.
void serve_held_event();

}  // namespace adequacy::platform::posix
