// A fixed buffer that assembles one report. Standard error is a text stream:
// every LF goes out as CR LF, so a message's own CR LF becomes CR CR LF.
// Text from outside the program (a directory's name, the name the program
// was started by, a system message) goes in with its control bytes shown as
// "\ooo": a report line stays one line and no name can steer a terminal.
// Nothing here allocates, locks or calls the C library's formatting: a
// report may be assembled inside a signal handler.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace adequacy::runtime {

template <std::size_t Capacity>
class TextBuffer {
 public:
  // Appends `text` as the text stream would write it; false when it no longer fits.
  bool append(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      if (text[i] == '\n' && !put('\r')) return false;
      if (!put(text[i])) return false;
    }
    return true;
  }
  bool append(const char* text) { return append(text, std::strlen(text)); }
  // Outside text: every byte below 0x20, and 0x7F, as a backslash and three
  // octal digits; every other byte as it is.
  bool append_escaped(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x20 && byte != 0x7F) {
        if (!put(text[i])) return false;
        continue;
      }
      const char escape[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
      for (const char c : escape) {
        if (!put(c)) return false;
      }
    }
    return true;
  }
  bool append_escaped(const char* text) { return append_escaped(text, std::strlen(text)); }
  bool append_integer(std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return append(digits, static_cast<std::size_t>(result.ptr - digits));
  }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  void truncate(std::size_t size) { size_ = size; }

 private:
  bool put(char c) {
    if (size_ == Capacity) return false;
    bytes_[size_++] = c;
    return true;
  }
  char bytes_[Capacity] = {};
  std::size_t size_ = 0;
};

}  // namespace adequacy::runtime
