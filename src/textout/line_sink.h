// Where the console renderer's finished lines go: standard output in the
// program, a capture in tests.
#pragma once

#include <cstddef>

namespace adequacy::textout {

class LineSink {
 public:
  // Called by every output statement before its first item; the destination
  // connects on the first call.
  virtual void connect() = 0;
  // One complete line, CR LF included.
  virtual void write_line(const char* bytes, std::size_t size) = 0;

 protected:
  ~LineSink() = default;
};

}  // namespace adequacy::textout
