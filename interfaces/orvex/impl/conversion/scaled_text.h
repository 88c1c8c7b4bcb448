// Decimal text in fixed notation from a digit string, for the DECIMAL and
// fixed-point converters: "-" for a negative value, the integer part, and
// for a scale above 0 "." and exactly `scale` fraction digits. The digits
// are never rounded: digits behind the scale are dropped (cut toward zero).
//
//   integer part    the first `integerDigits` digits, "0" for every position
//                   beyond the last digit (12E3 is 12000); a single "0"
//                   when integerDigits is 0 or less
//   fraction digit  j (1 to scale): the digit at position integerDigits + j
//                   (from 1), "0" where that lies outside the digits
//
// The text is produced character by character and never held whole, so a
// scale or an exponent of thousands costs no buffer.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion {

struct ScaledText {
  const std::uint8_t* digits;  // digit values 0-9, most significant first
  std::int64_t count;          // 0 for zero
  std::int64_t integerDigits;  // may be 0 or negative, or beyond count
  std::int64_t scale;          // 0 or more
  bool negative;

  std::int64_t length() const noexcept {
    return (negative ? 1 : 0) + (integerDigits > 0 ? integerDigits : 1) +
           (scale > 0 ? scale + 1 : 0);
  }
  // True when digits lie behind the last fraction digit (dropped).
  bool dropsDigits() const noexcept { return count > 0 && count > integerDigits + scale; }
  char at(std::int64_t i) const noexcept;
  // Writes the whole text (length() characters) into `out` in one pass.
  void format(char* out) const noexcept;
};

// Writes the text in the character width of the host type (1, 2 or 4
// bytes, the character in the first byte of a little-endian unit and the
// last of a big-endian one): whole characters only, as many as fit (one
// fewer with `terminate`, which writes a zero unit behind them); with
// `zeroBehind` a zero unit also follows the text where the buffer has room
// for one. The indicator receives the full length in bytes. ORVEX_DATA_TRUNC
// when characters or the terminator did not fit, else ORVEX_OK.
ORVEX_Retcode deliverScaledText(const ScaledText& text, HostVariable& host,
                                const ConversionOptions& options, bool zeroBehind) noexcept;

}  // namespace ORVEX::Conversion
