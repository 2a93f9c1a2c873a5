#include "runtime/escaping.h"

namespace adequacy::runtime::escaping {

namespace {
struct Range {
  std::uint32_t first;
  std::uint32_t last;
};

// Unicode 15.1's Cc above ASCII, Cf, Zl and Zp, and the noncharacters
// U+FDD0-U+FDEF, in order; the noncharacters at the end of every plane are
// told by their last bits.
constexpr Range hidden_ranges[] = {
    {0x0080, 0x009F},    // C1 controls
    {0x00AD, 0x00AD},    // soft hyphen
    {0x0600, 0x0605},    {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F},
    {0x0890, 0x0891},    {0x08E2, 0x08E2}, {0x180E, 0x180E},
    {0x200B, 0x200F},    // zero width space, joiners, left-to-right and right-to-left marks
    {0x2028, 0x2029},    // line and paragraph separators
    {0x202A, 0x202E},    // bidi embeddings and overrides
    {0x2060, 0x2064},    {0x2066, 0x206F},  // word joiner, invisible operators, bidi isolates
    {0xFDD0, 0xFDEF},    // noncharacters
    {0xFEFF, 0xFEFF},    // zero width no-break space (byte order mark)
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x110BD, 0x110BD},  {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},  {0xE0001, 0xE0001}, {0xE0020, 0xE007F},  // tags
};

// The length of a well-formed UTF-8 sequence at `text` and its code point,
// or 0.
std::size_t utf8_sequence(const unsigned char* text, std::size_t length, std::uint32_t& code_point) {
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
  code_point = lead & (0x7Fu >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (text[i] & 0x3Fu);
  }
  if (code_point < lowest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return size;
}

// Every double-byte code page's trail bytes are 0x40 and above, but 0x7F.
bool trails(unsigned char byte) { return byte >= 0x40 && byte != 0x7F && byte != 0xFF; }
}  // namespace

bool hidden(std::uint32_t code_point) {
  if (code_point < 0x20 || code_point == 0x7F) return true;
  if ((code_point & 0xFFFE) == 0xFFFE) return true;  // U+FFFE, U+FFFF, U+1FFFE, ...
  for (const Range& range : hidden_ranges) {
    if (code_point < range.first) return false;  // the ranges are in order
    if (code_point <= range.last) return true;
  }
  return false;
}

Unit next_unit(const char* text, std::size_t length, const platform::CharacterSet& set) {
  using Kind = platform::CharacterSet::Kind;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const unsigned char byte = bytes[0];
  if (byte < 0x20 || byte == 0x7F) return {1, true};
  if (byte < 0x80) return {1, false};
  switch (set.kind()) {
    case Kind::utf8: {
      std::uint32_t code_point = 0;
      const std::size_t size = utf8_sequence(bytes, length, code_point);
      if (size == 0) return {1, true};
      return {size, hidden(code_point)};
    }
    case Kind::double_byte:
      if (set.leads(byte)) return length >= 2 && trails(bytes[1]) ? Unit{2, false} : Unit{1, true};
      return {1, !set.shows(byte)};
    case Kind::single_byte: return {1, !set.shows(byte)};
    case Kind::multibyte: break;
  }
  return {1, true};
}

}  // namespace adequacy::runtime::escaping
