#include "textout/console.h"

#include <cstring>

#include "textout/decimal.h"

namespace adequacy::textout {

void ConsoleRenderer::begin_output() {
  sink_.connect();
  used_ = 0;
  line_start_ = true;
  previous_ = Kind::none;
}

void ConsoleRenderer::append(const char* characters, int count) {
  std::memcpy(line_ + used_, characters, static_cast<std::size_t>(count));
  used_ += count;
}

void ConsoleRenderer::append_blank() { append(" ", 1); }

void ConsoleRenderer::write_line() {
  line_[used_] = '\r';
  line_[used_ + 1] = '\n';
  sink_.write_line(line_, static_cast<std::size_t>(used_ + 2));
  used_ = 0;
  line_start_ = true;
  previous_ = Kind::none;
}

void ConsoleRenderer::put_field(const char* field, int width) {
  if (left() < width) write_line();
  append(field, width);
  line_start_ = false;
  previous_ = Kind::number;
}

void ConsoleRenderer::put_text(std::string_view text) {
  const char* rest = text.data();
  int remaining = static_cast<int>(text.size());
  const int room = left();
  if (line_start_ && remaining <= room) {
    append_blank();
    line_start_ = false;
  }
  if (previous_ == Kind::number && left() >= 1) append_blank();
  if (remaining > room && used_ > 0) write_line();
  // A text longer than the line goes out as a blank and 79 characters a line.
  // A fresh line still owes its leading blank, which takes one position.
  while (remaining > left() - (line_start_ ? 1 : 0)) {
    if (line_start_) {
      append_blank();
      line_start_ = false;
    }
    const int part = left();
    append(rest, part);
    rest += part;
    remaining -= part;
    write_line();
  }
  if (line_start_) {
    append_blank();
    line_start_ = false;
  }
  append(rest, remaining);
  previous_ = Kind::text;
}

void ConsoleRenderer::put_integer(std::int32_t value) {
  char field[integer_width];
  render_integer(value, field);
  put_field(field, integer_width);
}

void ConsoleRenderer::put_single(float value) {
  char field[32];
  render_real(static_cast<double>(value), single_format, field);
  put_field(field, single_format.width);
}

void ConsoleRenderer::put_double(double value) {
  char field[32];
  render_real(value, double_format, field);
  put_field(field, double_format.width);
}

void ConsoleRenderer::end_output() {
  // A statement without characters still writes a line: one blank.
  if (used_ == 0 && line_start_) append_blank();
  write_line();
}

}  // namespace adequacy::textout
