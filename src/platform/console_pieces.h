// Where a long text is cut into pieces a console takes one at a time: after
// a line end where the piece has one, or else after its last whole
// character. A double-byte character's trail byte may look like any ASCII
// character ('@' 0x40, '\' 0x5C, never a line end), so characters are
// counted from the start, never guessed from the cut backwards.
#pragma once

#include <cstddef>

#include "platform/character_set.h"

namespace adequacy::platform {

// The bytes of a character that starts with `byte`, by the set's rules.
constexpr std::size_t character_length(unsigned char byte, const CharacterSet& set) {
  switch (set.kind()) {
    case CharacterSet::Kind::double_byte:
      return set.leads(byte) ? 2 : 1;
    case CharacterSet::Kind::utf8:
      return byte >= 0xF0 && byte <= 0xF7 ? 4 : byte >= 0xE0 && byte <= 0xEF ? 3 : byte >= 0xC0 && byte <= 0xDF ? 2 : 1;
    default:
      return 1;
  }
}

// The end of the first piece of at most `limit` bytes (limit >= 4).
constexpr std::size_t piece_end(const char* bytes, std::size_t size, std::size_t limit, const CharacterSet& set) {
  if (size <= limit) return size;
  for (std::size_t end = limit; end > 0; --end) {
    if (bytes[end - 1] == '\n') return end;
  }
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = at + character_length(static_cast<unsigned char>(bytes[at]), set);
    if (next > limit) return at;
    at = next;
  }
}

}  // namespace adequacy::platform
