#include "textout/line_writer.h"

namespace adequacy::textout {

void LineWriter::open(platform::Handle handle, bool cut_after_first_line) {
  handle_ = handle;
  cut_pending_.store(cut_after_first_line, std::memory_order_relaxed);
}

platform::Status LineWriter::write(const char* bytes, std::size_t size) {
  if (!cut_pending_.load(std::memory_order_relaxed)) return platform::write_once(handle_, bytes, size);
  const std::lock_guard<std::mutex> gate(first_line_gate_);
  cut_pending_.store(false, std::memory_order_relaxed);
  if (platform::Status error = platform::write_once(handle_, bytes, size)) return error;
  return platform::set_end_of_file(handle_);
}

platform::Status LineWriter::close() {
  const std::lock_guard<std::mutex> gate(first_line_gate_);
  return platform::close(handle_);
}

}  // namespace adequacy::textout
