// A fixed buffer that assembles one report. Standard error is a text stream:
// every LF goes out as CR LF, so a message's own CR LF becomes CR CR LF.
// Text from outside the program (a directory's name, the name the program
// was started by, a system message) goes in with whatever the user's
// terminal would not show as a character escaped as "\ooo": a report line
// stays one line and no name can steer a terminal.
// Signal-safe: nothing here allocates, locks or calls the C library's
// formatting; a report may be assembled inside a signal handler.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace adequacy::runtime {

namespace escaping {
using platform::TextEncoding;

// One piece of outside text: a character shown as it is, or bytes shown
// escaped. Never split by a cut.
struct Unit {
  std::size_t length;  // bytes of the text
  bool escaped;        // each byte as "\ooo"
  std::size_t columns() const { return escaped ? 4 * length : 1; }
};

// The length of a well-formed UTF-8 sequence at `text`, or 0.
inline std::size_t utf8_sequence(const unsigned char* text, std::size_t length) {
  const unsigned char lead = text[0];
  std::size_t size = 0;
  std::uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  if (size > length) return 0;
  std::uint32_t code_point = lead & (0x7Fu >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (text[i] & 0x3Fu);
  }
  if (code_point < lowest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return size;
}

// The unit at the start of `text` (length > 0). Control bytes (below 0x20,
// 0x7F) are escaped everywhere. In a UTF-8 locale an invalid sequence is
// escaped byte by byte, and so are the C1 controls U+0080-U+009F; in any
// other locale each byte 0x80-0x9F, the C1 controls of an 8-bit terminal.
inline Unit next_unit(const char* text, std::size_t length, TextEncoding encoding) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const unsigned char byte = bytes[0];
  if (byte < 0x20 || byte == 0x7F) return {1, true};
  if (byte < 0x80) return {1, false};
  if (encoding != TextEncoding::utf8) return {1, byte <= 0x9F};
  const std::size_t size = utf8_sequence(bytes, length);
  if (size == 0) return {1, true};
  return {size, size == 2 && byte == 0xC2 && bytes[1] <= 0x9F};
}
}  // namespace escaping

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

  // Outside text, escaped as the user's locale needs, in at most `columns`
  // columns (a character is one, an escape four): a cut falls between
  // units, never inside an escape or a character. Returns the columns used;
  // `fits` turns false when the buffer ran out.
  std::size_t append_escaped(const char* text, std::size_t length, platform::TextEncoding encoding,
                             std::size_t columns = SIZE_MAX) {
    std::size_t used = 0;
    for (std::size_t at = 0; at < length;) {
      const escaping::Unit unit = escaping::next_unit(text + at, length - at, encoding);
      if (unit.columns() > columns - used) break;
      for (std::size_t i = 0; i < unit.length; ++i) {
        if (unit.escaped) {
          put_escape(static_cast<unsigned char>(text[at + i]));
        } else {
          fits_ = put(text[at + i]) && fits_;
        }
      }
      used += unit.columns();
      at += unit.length;
    }
    return used;
  }
  std::size_t append_escaped(const char* text, platform::TextEncoding encoding) {
    return append_escaped(text, std::strlen(text), encoding);
  }

  bool append_integer(std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return append(digits, static_cast<std::size_t>(result.ptr - digits));
  }
  // Upper-case hexadecimal, at least `width` digits.
  bool append_hex(std::uintmax_t value, std::size_t width) {
    char digits[2 * sizeof value];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    const auto count = static_cast<std::size_t>(result.ptr - digits);
    if (!append_repeated('0', width > count ? width - count : 0)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = digits[i];
      if (!put(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c)) return false;
    }
    return true;
  }
  bool append_repeated(char c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!put(c)) return false;
    }
    return true;
  }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  // False once an escaped append ran out of room.
  bool fits() const { return fits_; }
  void truncate(std::size_t size) {
    size_ = size;
    fits_ = true;
  }

 private:
  void put_escape(unsigned char byte) {
    const char escape[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7))};
    // All four or none: a full buffer never ends in part of an escape.
    if (Capacity - size_ < sizeof escape) {
      fits_ = false;
      return;
    }
    for (const char c : escape) put(c);
  }
  bool put(char c) {
    if (size_ == Capacity) return false;
    bytes_[size_++] = c;
    return true;
  }
  char bytes_[Capacity] = {};
  std::size_t size_ = 0;
  bool fits_ = true;
};

}  // namespace adequacy::runtime
