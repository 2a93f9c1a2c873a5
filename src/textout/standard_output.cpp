#include "textout/standard_output.h"

#include "runtime/reporter.h"
#include "textout/console.h"

namespace adequacy::textout {

void StandardOutput::connect() {
  if (connected_) return;
  connected_ = true;
  const platform::Handle handle = platform::standard_output();
  // A disk file is cut after the report's first line. Other writers may
  // share it: a failed line is never taken back.
  writer_.open(handle, platform::is_disk_file(handle), platform::Writers::shared);
  runtime::register_output(*this);
}

void StandardOutput::write_line(const char* bytes, std::size_t size) {
  if (!writer_.write(bytes, size)) {
    runtime::report_io_failure(runtime::condition::write_error, unit_number(), file_name(), writer_.failure());
  }
}

platform::Status StandardOutput::close() { return writer_.close(); }

ConsoleRenderer& console() {
  static StandardOutput standard_output;
  static ConsoleRenderer renderer(standard_output);
  return renderer;
}

}  // namespace adequacy::textout
