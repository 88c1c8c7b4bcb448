// The host types and string encodings that the library handles but the
// exported headers (host_type.h, string_encoding_type.h) do not name: the
// UTF-16 forms of text and the UTF-16 and CESU-8 forms of a LOB handle; and
// the one table of the string encoding each character host type holds. An
// application binds them by number; their numbers never change, like those
// of the named ones. Everything here is constant; any thread may read it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {

// UTF-16 text, big- and little-endian: the data host types of the UTF-16
// LOB handles.
inline constexpr std::int32_t HOSTTYPE_UTF16_BE = 35;
inline constexpr std::int32_t HOSTTYPE_UTF16_LE = 36;
// LOB handles whose pieces are UTF-16 (big-, little-endian) or CESU-8 text.
inline constexpr std::int32_t HOSTTYPE_UTF16_BE_LOB = 38;
inline constexpr std::int32_t HOSTTYPE_UTF16_LE_LOB = 39;
inline constexpr std::int32_t HOSTTYPE_CESU8_LOB = 40;

// The string encodings of UTF-16 text (ORVEX_StringEncodingType keeps 6
// and 7 reserved): big- and little-endian.
inline constexpr std::int32_t ENCODING_UTF16 = 6;
inline constexpr std::int32_t ENCODING_UTF16_LE = 7;

// Whether `hostType` is that of a LOB handle (an ORVEX_LOB variable): the
// BLOB and the four CLOB host types, and the three above.
constexpr bool isLOBHandleHostType(std::int32_t hostType) noexcept {
  return (hostType >= ORVEX_HOSTTYPE_BLOB && hostType <= ORVEX_HOSTTYPE_UCS2_LE_CLOB) ||
         (hostType >= HOSTTYPE_UTF16_BE_LOB && hostType <= HOSTTYPE_CESU8_LOB);
}

// The host type of the pieces of a LOB handle of `hostType`: BINARY,
// ASCII, UTF8, UCS2 (BE, LE), UTF-16 (BE, LE) and CESU8 in the order of the
// handles above; 0 for a host type of no LOB handle.
constexpr std::int32_t lobPieceHostType(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_BLOB:
      return ORVEX_HOSTTYPE_BINARY;
    case ORVEX_HOSTTYPE_ASCII_CLOB:
      return ORVEX_HOSTTYPE_ASCII;
    case ORVEX_HOSTTYPE_UTF8_CLOB:
      return ORVEX_HOSTTYPE_UTF8;
    case ORVEX_HOSTTYPE_UCS2_BE_CLOB:
      return ORVEX_HOSTTYPE_UCS2_BE;
    case ORVEX_HOSTTYPE_UCS2_LE_CLOB:
      return ORVEX_HOSTTYPE_UCS2_LE;
    case HOSTTYPE_UTF16_BE_LOB:
      return HOSTTYPE_UTF16_BE;
    case HOSTTYPE_UTF16_LE_LOB:
      return HOSTTYPE_UTF16_LE;
    case HOSTTYPE_CESU8_LOB:
      return ORVEX_HOSTTYPE_CESU8;
    default:
      return 0;
  }
}

// The string encoding (ORVEX_StringEncodingType) of the characters of
// `hostType`: ASCII, UTF8, CESU8, and UCS2 and UCS4 of either byte order;
// 0 for any other host type.
constexpr std::int32_t characterHostEncoding(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII:
      return ORVEX_StringEncodingType::Ascii;
    case ORVEX_HOSTTYPE_UTF8:
      return ORVEX_StringEncodingType::UTF8;
    case ORVEX_HOSTTYPE_UCS2_BE:
      return ORVEX_StringEncodingType::UCS2;
    case ORVEX_HOSTTYPE_UCS2_LE:
      return ORVEX_StringEncodingType::UCS2_LE;
    case ORVEX_HOSTTYPE_CESU8:
      return ORVEX_StringEncodingType::CESU8;
    case ORVEX_HOSTTYPE_UCS4_BE:
      return ORVEX_StringEncodingType::UCS4;
    case ORVEX_HOSTTYPE_UCS4_LE:
      return ORVEX_StringEncodingType::UCS4_LE;
    default:
      return 0;
  }
}

}  // namespace ORVEX
