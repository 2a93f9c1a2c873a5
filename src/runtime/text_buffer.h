// A fixed buffer that assembles one report. Standard error is a text stream:
// every LF goes out as CR LF, so a message's own CR LF becomes CR CR LF.
// Text from outside the program (a directory's name, the name the program
// was started by, a system message) goes in with whatever the user's
// terminal would not show as a character escaped as "\ooo": a report line
// stays one line and no name can steer a terminal.
// Signal-safe: nothing here allocates, locks or calls the C library's
// formatting; a processor fault's report is assembled inside its handler.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/character_set.h"
#include "runtime/escaping.h"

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

  // Outside text, escaped as the user's character set needs, in at most
  // `columns` columns (a character is one, an escape four): a cut falls
  // between units, never inside an escape or a character, and `keep_free`
  // bytes stay free for what must follow (a line's end). Returns the columns
  // used; `fits` turns false when a unit was left out for want of room.
  std::size_t append_escaped(const char* text, std::size_t length, const platform::CharacterSet& set,
                             std::size_t columns = SIZE_MAX, std::size_t keep_free = 0) {
    std::size_t used = 0;
    for (std::size_t at = 0; at < length;) {
      const escaping::Unit unit = escaping::next_unit(text + at, length - at, set);
      if (unit.columns() > columns - used) break;
      // All of a unit or none: a full buffer never ends in part of an
      // escape or of a character.
      if (Capacity - size_ < unit.bytes() + keep_free) {
        fits_ = false;
        break;
      }
      for (std::size_t i = 0; i < unit.length; ++i) {
        if (unit.escaped) {
          put_escape(static_cast<unsigned char>(text[at + i]));
        } else {
          put(text[at + i]);
        }
      }
      used += unit.columns();
      at += unit.length;
    }
    return used;
  }
  std::size_t append_escaped(const char* text, const platform::CharacterSet& set) {
    return append_escaped(text, std::strlen(text), set);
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
