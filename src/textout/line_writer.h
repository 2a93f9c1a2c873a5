// One line per system call to an open handle, for both destinations. A
// destination that held older content is cut right after its first line.
//
// The exit sequence may close the handle from the console-event thread while
// the study is writing. A write in flight still completes (the system holds
// the file until the call returns), and a later one fails and waits for the
// end; only the first line, with its cut, takes the gate that close() takes,
// so the cut is never separated from its line.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/platform.h"

namespace adequacy::textout {

class LineWriter {
 public:
  void open(platform::Handle handle, bool cut_after_first_line);
  platform::Status write(const char* bytes, std::size_t size);
  platform::Status close();

 private:
  platform::Handle handle_{-1};
  std::atomic<bool> cut_pending_{false};
  std::mutex first_line_gate_;
};

}  // namespace adequacy::textout
