// One line per system call to an open handle, for both destinations. A
// destination that held older content is cut right after its first line.
//
// A console event ends the run between two lines, never inside one: each
// line, with the cut after the first one or the take-back of a failed one,
// is written while the events are held.
#pragma once

#include "platform/platform.h"

namespace adequacy::textout {

class LineWriter {
 public:
  void open(platform::Handle handle, bool cut_after_first_line, platform::Writers writers);
  platform::Status write(const char* bytes, std::size_t size) {
    if (cut_pending_) return write_first(bytes, size);
    return platform::write_line_held(handle_, bytes, size, writers_);
  }
  platform::Status close();  // signal-safe

 private:
  platform::Status write_first(const char* bytes, std::size_t size);
  platform::Handle handle_{-1};
  bool cut_pending_ = false;
  platform::Writers writers_ = platform::Writers::shared;
};

}  // namespace adequacy::textout
