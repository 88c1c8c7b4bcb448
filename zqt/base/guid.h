// Reading the 36-character text form of a GUID.
//
// The text is five groups of 8, 4, 4, 4 and 12 hexadecimal digits (upper or
// lower case) joined by dashes at positions 8, 13, 18 and 23. The digits of
// the first three groups form the high word, those of the last two the low
// word, first digit most significant. The parser reads a zero-terminated
// text, looks at positions 0 to 35 only and never past the terminating zero;
// characters after position 35 are not examined.
#pragma once

#include <cstdint>

namespace zqtc {

// A GUID as two 64-bit words.
struct guid {
  std::uint64_t high = 0;  // digits 1-16: the groups of 8, 4 and 4
  std::uint64_t low = 0;   // digits 17-32: the groups of 4 and 12

  bool operator==(const guid&) const = default;
};

namespace impl {

// The value 0-15 of the hexadecimal digit `c`; raises
// zqtc::invalid_guid_symbol (SYMB = c, zqt/base/impl/guid line 156) for any
// other character.
std::uint32_t guid_hex_digit(char c);

// Reads the GUID text `text` (zero-terminated, not null) into `result`. The
// dashes are checked first, in the order of their positions; the first
// position without one raises zqtc::invalid_guid_symbol with the character
// found there, reported at line 166, 170, 174 or 178. Then each digit is
// read; a character that is no hexadecimal digit raises at line 156. A text
// that ends early fails at the first position checked that lies at or past
// its end, with the terminating zero as the symbol. On failure `result` is
// left unchanged.
void parse_guid(const char* text, guid& result);

}  // namespace impl
}  // namespace zqtc
