// Standard output as the report's destination: unit -1, "CONOUT$".
#pragma once

#include "platform/platform.h"
#include "runtime/ending.h"
#include "textout/line_sink.h"
#include "textout/line_writer.h"

namespace adequacy::textout {

class StandardOutput final : public LineSink, public runtime::ConnectedOutput {
 public:
  void connect() override;
  void write_line(const char* bytes, std::size_t size) override;

  std::int32_t unit_number() const override { return -1; }
  const char* file_name() const override { return "CONOUT$"; }
  platform::Status close() override;  // signal-safe, as the exit sequence needs

 private:
  bool connected_ = false;
  LineWriter writer_;
};

}  // namespace adequacy::textout
