// Hexadecimal text in any character host encoding into bytes: optional
// whitespace (U+0009 to U+000D, U+0020), a run of hexadecimal digits
// ("0123456789abcdefABCDEF" only), optional whitespace. An odd count of
// digits gives a first byte from its first digit alone. Characters are
// taken by the source's step (cesu8_conversion.h: a byte, a UTF-8
// sequence, a UCS-2 or UCS-4 unit); a trailing partial unit is ignored.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/translators/cesu8_conversion.h"

namespace ORVEX::Conversion {

struct HexTextScan {
  bool valid = false;
  std::uint64_t digits = 0;              // characters of the digit run
  const std::uint8_t* quoted = nullptr;  // the first non-whitespace character
};

// Checks [begin, end): valid when the text has the form above.
HexTextScan scanHexText(SourceEncoding source, const std::uint8_t* begin,
                        const std::uint8_t* end) noexcept;

// The bytes of a valid text: (digits + 1) / 2 bytes into `out`.
void decodeHexText(SourceEncoding source, const HexTextScan& scan, const std::uint8_t* end,
                   std::uint8_t* out) noexcept;

}  // namespace ORVEX::Conversion
