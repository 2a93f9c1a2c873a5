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
  // False when the line failed; failure() then says why.
  bool write(const char* bytes, std::size_t size) {
    if (cut_pending_) [[unlikely]] return write_first(bytes, size);
    return platform::write_line_held(lines_, bytes, size);
  }
  // A line known to come after the first (whose cut is then behind it).
  bool write_after_first(const char* bytes, std::size_t size) {
    return platform::write_line_held(lines_, bytes, size);
  }
  platform::SystemError failure() const { return lines_.failure; }
  platform::Status close();  // signal-safe

 private:
  bool write_first(const char* bytes, std::size_t size);
  platform::HeldLines lines_;
  bool cut_pending_ = false;
};

}  // namespace adequacy::textout
