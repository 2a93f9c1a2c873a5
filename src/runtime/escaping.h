// What of a piece of outside text the user's terminal would show as a
// character, and what it would take for a control, a format character or
// a broken sequence: those go out escaped as "\ooo", so a report line stays
// one line and no name can steer the terminal. Signal-safe: nothing here
// calls the C library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/character_set.h"

namespace adequacy::runtime::escaping {

// One piece of outside text: a character shown as it is, or bytes shown
// escaped. Never split by a cut.
struct Unit {
  std::size_t length;  // bytes of the text
  bool escaped;        // each byte as "\ooo"
  std::size_t columns() const { return escaped ? 4 * length : 1; }
  std::size_t bytes() const { return escaped ? 4 * length : length; }
};

// A Unicode character that a terminal does not show as itself: a control
// (Cc), a format character (Cf: the bidi controls, U+200B, U+FEFF, ...), a
// line or paragraph separator (Zl, Zp), or a noncharacter.
bool hidden(std::uint32_t code_point);

// The unit at the start of `text` (length > 0). Control bytes (below 0x20,
// 0x7F) are escaped in every character set; above 0x7F the set decides:
// - UTF-8: an invalid sequence byte by byte, a hidden character whole;
// - a single-byte set: each byte that is not one of its printable characters;
// - a double-byte set: a lead byte with its trail byte is one character, a
//   lead byte without one is escaped, any other byte as a single-byte set;
// - any other multibyte set: every byte.
Unit next_unit(const char* text, std::size_t length, const platform::CharacterSet& set);

}  // namespace adequacy::runtime::escaping
