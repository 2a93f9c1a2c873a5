// How the user's terminal shows the bytes beyond ASCII: the locale's (or the
// Windows code page's) own answer, decided once at start-up and kept in a
// table that a signal handler may read. Only outside text in a report
// follows it; the program's own texts and numbers never do.
#pragma once

#include <cstdint>

namespace adequacy::platform {

class CharacterSet {
 public:
  enum class Kind : std::uint8_t {
    utf8,         // characters of one to four bytes
    single_byte,  // each byte one character, shown where the table says so
    double_byte,  // a lead byte and the byte after it are one character
    multibyte,    // another multibyte encoding: no byte above 0x7F is shown
  };

  // UTF-8: which characters are shown is Unicode's to say.
  static constexpr CharacterSet utf8() { return CharacterSet(Kind::utf8); }
  // A single-byte set showing no byte above 0x7F, as the C locale does.
  static constexpr CharacterSet ascii() { return CharacterSet(Kind::single_byte); }
  // A single-byte set showing every byte from `first` to 0xFF, as ISO
  // 8859-1 does from 0xA0.
  static constexpr CharacterSet single_byte_from(unsigned char first) {
    CharacterSet set(Kind::single_byte);
    for (int b = first; b <= 0xFF; ++b) set.show(static_cast<unsigned char>(b));
    return set;
  }

  constexpr explicit CharacterSet(Kind kind) : kind_(kind) {}

  constexpr Kind kind() const { return kind_; }
  // For a byte above 0x7F: it is a printable character of its own.
  constexpr bool shows(unsigned char byte) const { return has(shown_, byte); }
  // For a byte above 0x7F of a double-byte set: it begins a character.
  constexpr bool leads(unsigned char byte) const { return has(leads_, byte); }

  constexpr void show(unsigned char byte) { set(shown_, byte); }
  constexpr void lead(unsigned char byte) { set(leads_, byte); }

 private:
  static constexpr bool has(const std::uint64_t (&bits)[2], unsigned char byte) {
    return byte >= 0x80 && ((bits[(byte - 0x80) / 64] >> ((byte - 0x80) % 64)) & 1u) != 0;
  }
  static constexpr void set(std::uint64_t (&bits)[2], unsigned char byte) {
    if (byte >= 0x80) bits[(byte - 0x80) / 64] |= std::uint64_t{1} << ((byte - 0x80) % 64);
  }

  Kind kind_;
  std::uint64_t shown_[2] = {0, 0};
  std::uint64_t leads_[2] = {0, 0};
};

}  // namespace adequacy::platform
