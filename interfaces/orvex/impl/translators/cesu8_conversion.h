// Character host data into CESU-8, the form of every character value on
// the wire: Unicode in the UTF-8 scheme, a character above U+FFFF written
// as the two 3-byte sequences of its UTF-16 surrogate pair.
//
// Source encodings and their character step (one unit per step):
// * ASCII: one byte, its value the code point (0x80-0xFF give two bytes);
// * UCS-2 (either byte order): one 16-bit unit, surrogates encoded one by
//   one (which yields the pair form);
// * UCS-4 (either byte order): one 32-bit unit;
// * UTF-8: one sequence by its lead byte, continuation bytes unchecked; a
//   lead byte 80-BF or a sequence running past the end is code point 0 and
//   ends the range.
// A trailing partial UCS-2 or UCS-4 unit is ignored; nothing past the end
// of a range is read. Code points above 0x10FFFF keep the six-byte masks.
// Everything here is a pure function of its arguments; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/host_type.h"

namespace ORVEX::Conversion {

enum class SourceEncoding : std::uint8_t { ASCII, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE, UTF8 };

// The host type a source encoding is bound as (the names in messages).
inline std::int32_t hostTypeOf(SourceEncoding source) noexcept {
  switch (source) {
    case SourceEncoding::ASCII:
      return ORVEX_HOSTTYPE_ASCII;
    case SourceEncoding::UCS2_BE:
      return ORVEX_HOSTTYPE_UCS2_BE;
    case SourceEncoding::UCS2_LE:
      return ORVEX_HOSTTYPE_UCS2_LE;
    case SourceEncoding::UCS4_BE:
      return ORVEX_HOSTTYPE_UCS4_BE;
    case SourceEncoding::UCS4_LE:
      return ORVEX_HOSTTYPE_UCS4_LE;
    case SourceEncoding::UTF8:
      return ORVEX_HOSTTYPE_UTF8;
  }
  return ORVEX_HOSTTYPE_NOT_SET;
}
// The source encoding of a character host type: UTF8, UCS2 and UCS4 of
// either byte order; ASCII for every other host type.
SourceEncoding sourceEncodingOf(std::int32_t hostType) noexcept;

// The CESU-8 byte length of [begin, end) and whether every character is
// below 0x80.
struct CESU8Scan {
  std::uint64_t length = 0;
  bool sevenBit = true;
};
CESU8Scan scanCESU8Length(SourceEncoding source, const std::uint8_t* begin,
                          const std::uint8_t* end) noexcept;

// Writes the CESU-8 bytes of [begin, end) to `out`, which has room for the
// scan's length; `sevenBit` from that scan (each code point one byte).
// Returns the bytes written (the scan's length).
std::uint64_t writeCESU8(SourceEncoding source, const std::uint8_t* begin, const std::uint8_t* end,
                         bool sevenBit, std::uint8_t* out) noexcept;

// The CESU-8 bytes of one code point: 1, 2, 3 or 6 bytes into `out`.
std::uint32_t encodeCESU8(std::uint32_t codePoint, std::uint8_t* out) noexcept;

// Decodes the UTF-8 sequence at `p` (see above): the code point, with `p`
// moved past it (to `end` for an invalid lead byte or a truncated
// sequence).
std::uint32_t decodeUTF8Character(const std::uint8_t*& p, const std::uint8_t* end) noexcept;

// Well-formed CESU-8 (four- to six-byte UTF-8 forms accepted): no lead byte
// 80-BF, no sequence past the end, no unpaired surrogate. Empty is valid.
bool isValidCESU8(const std::uint8_t* data, std::uint64_t length) noexcept;

}  // namespace ORVEX::Conversion
