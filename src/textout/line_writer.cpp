#include "textout/line_writer.h"

namespace adequacy::textout {

void LineWriter::open(platform::Handle handle, bool cut_after_first_line, platform::Writers writers) {
  handle_ = handle;
  cut_pending_ = cut_after_first_line;
  writers_ = writers;
}

bool LineWriter::write_first(const char* bytes, std::size_t size) {
  const platform::ConsoleEventsHeld held;
  cut_pending_ = false;
  const platform::Status status = platform::write_first_line(handle_, bytes, size, writers_);
  if (status) failure_ = *status;
  return !status;
}

platform::Status LineWriter::close() { return platform::close(handle_); }

}  // namespace adequacy::textout
