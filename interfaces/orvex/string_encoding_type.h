// The encodings of character data that the connectivity library accepts
// from applications and exchanges with the server.
//
// The numbers are part of the exported interface and of stored settings;
// they never change. Values 6 and 7 are reserved (2-byte units) and are
// accepted by no conversion. ASCII is 8-bit text: a byte 80-FF is the
// character U+0080-U+00FF everywhere. The unit size is the width of one code
// unit and of the zero terminator.
#pragma once

#include <cstdint>

struct ORVEX_StringEncodingType {
  enum Encoding : std::int32_t {
    Ascii = 1,
    UCS2 = 2,     // big-endian
    UCS2_LE = 3,  // little-endian, the platform's native order
    UTF8 = 4,
    CESU8 = 5,
    UCS4 = 8,     // big-endian
    UCS4_LE = 9,  // little-endian, the platform's native order
  };
};

namespace ORVEX {

// Bytes of one code unit and of the terminator: 2 for the values 2, 3, 6 and
// 7, 4 for 8 and 9, 1 for every other value.
constexpr std::int32_t characterUnitSize(std::int32_t encoding) noexcept {
  switch (encoding) {
    case 2:
    case 3:
    case 6:
    case 7:
      return 2;
    case 8:
    case 9:
      return 4;
    default:
      return 1;
  }
}

}  // namespace ORVEX
