// How far a piecewise read advances: the read positions a conversion
// delivered, counted in the unit in which the next read's start position is
// taken.
//
// A character value's positions are its CESU-8 sequences (each half of a
// surrogate pair is a position of its own); a binary value's positions are
// its bytes. A character column read into BINARY is read bytewise (its
// start position counts bytes), so its delivered bytes are its positions.
// The converters that cut a UTF-8, CESU-8 or hexadecimal text store in the
// host variable's buffer length the bytes they used, terminator included,
// so that what they left unwritten is never counted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion {

// The characters in `length` bytes of CESU-8 (or UTF-8): one per sequence
// by its lead byte, a high surrogate's three-byte sequence followed by one
// with a lead byte E0-EF counting once with it. Counting stops, keeping the
// count, at a lead byte 80-BF, at a sequence running past the end, or at a
// high surrogate not followed by such a lead byte.
std::int64_t countCESU8Characters(const std::uint8_t* data, std::size_t length) noexcept;

// After a piecewise read that returned ORVEX_OK or ORVEX_DATA_TRUNC: the
// positions it delivered (0 when the indicator holds -1). It measures the
// indicator's value, or with `truncated` the buffer length less the
// terminator (1, 2 or 4 bytes) when `terminate` is set:
// * BINARY and ASCII: bytes (binary values into text hosts: hexadecimal
//   characters, two per byte);
// * UTF8: sequences, a four-byte one (a surrogate pair of the value)
//   counting two;
// * CESU8: sequences;
// * UCS2: bytes / 2; UCS4: bytes / 4, a unit above U+FFFF counting two;
// * every other host type: 0.
std::int64_t countDeliveredCharacters(std::int32_t hostType, const HostVariable& host,
                                      const ConversionOptions& options, bool truncated) noexcept;

// False for the host types whose reads countDeliveredCharacters counts as 0
// (all but BINARY and the text host types).
constexpr bool countsDeliveredCharacters(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY:
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_CESU8:
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
      return true;
    default:
      return false;
  }
}

}  // namespace ORVEX::Conversion
