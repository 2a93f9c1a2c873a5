// The console renderer: output statements of text, integer and real items
// become report lines of at most 80 characters, each handed over in one
// write with CR LF.
#pragma once

#include <cstdint>
#include <string_view>

#include "textout/line_sink.h"

namespace adequacy::textout {

class ConsoleRenderer {
 public:
  static constexpr int line_width = 80;

  explicit ConsoleRenderer(LineSink& sink) : sink_(sink) {}

  void begin_output();
  void put_text(std::string_view text);
  void put_integer(std::int32_t value);
  void put_single(float value);
  void put_double(double value);
  void end_output();

 private:
  enum class Kind { none, text, number };

  int left() const { return line_width - used_; }
  void append(const char* characters, int count);
  void append_blank();
  void write_line();
  void put_field(const char* field, int width);

  LineSink& sink_;
  char line_[line_width + 2];
  int used_ = 0;
  bool line_start_ = true;
  Kind previous_ = Kind::none;
};

// The process's one renderer, writing to standard output.
ConsoleRenderer& console();

}  // namespace adequacy::textout
