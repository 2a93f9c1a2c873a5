#include "textout/line_writer.h"

namespace adequacy::textout {

void LineWriter::open(platform::Handle handle, bool cut_after_first_line) {
  handle_ = handle;
  cut_pending_ = cut_after_first_line;
}

platform::Status LineWriter::write(const char* bytes, std::size_t size) {
  const platform::ConsoleEventsHeld held;
  if (!cut_pending_) return platform::write_line(handle_, bytes, size);
  cut_pending_ = false;
  return platform::write_first_line(handle_, bytes, size);
}

platform::Status LineWriter::close() { return platform::close(handle_); }

}  // namespace adequacy::textout
