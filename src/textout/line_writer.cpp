#include "textout/line_writer.h"

namespace adequacy::textout {

void LineWriter::open(platform::Handle handle, bool cut_after_first_line, platform::Writers writers) {
  lines_.handle = handle;
  lines_.writers = writers;
  cut_pending_ = cut_after_first_line;
}

bool LineWriter::write_first(const char* bytes, std::size_t size) {
  const platform::ConsoleEventsHeld held;
  cut_pending_ = false;
  const platform::Status status = platform::write_first_line(lines_.handle, bytes, size, lines_.writers);
  if (status) lines_.failure = *status;
  return !status;
}

platform::Status LineWriter::close() { return platform::close(lines_.handle); }

}  // namespace adequacy::textout
