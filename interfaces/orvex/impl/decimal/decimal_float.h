// The decimal floating-point kernel: the IEEE 754-2008 interchange formats
// decimal64 and decimal128 in both encodings, binary integer decimal (BID)
// and densely packed decimal (DPD), and the operations around them that the
// helpers of decimal128.h need.
//
// Formats, in machine byte order: a decimal64 is one 64-bit word, a
// decimal128 two (Decimal128, low word first).
//   decimal64   16 digits, bias 398, biased exponent 0-767
//   decimal128  34 digits, bias 6176, biased exponent 0-12287
// Below the sign, 11110 marks an infinity and 11111 a NaN (the next bit set:
// signalling). A BID coefficient above the largest canonical one (10^16 - 1,
// 10^34 - 1; every large-form decimal128) reads as 0, as does a NaN payload
// above 10^15 - 1 or 10^33 - 1.
//
// Rules every routine keeps:
// * Results are values; a routine that rounds takes a DecimalRoundingMode,
//   and one that can signal ORs DecimalStatusFlags into the caller's word,
//   which it never clears. Nothing raises, allocates or reports otherwise.
// * Rounding works on magnitudes; for a negative value the modes toward
//   minus and toward plus infinity are exchanged first.
// Pure; any thread may call.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX {

enum DecimalRoundingMode : std::int32_t {
  DECIMAL_ROUND_HALF_EVEN = 0,
  DECIMAL_ROUND_DOWNWARD = 1,  // toward minus infinity
  DECIMAL_ROUND_UPWARD = 2,    // toward plus infinity
  DECIMAL_ROUND_TOWARD_ZERO = 3,
  DECIMAL_ROUND_HALF_AWAY = 4,  // to nearest, ties away from zero
};

using DecimalStatusFlags = std::uint32_t;
inline constexpr DecimalStatusFlags DECIMAL_INVALID = 0x01;
inline constexpr DecimalStatusFlags DECIMAL_SUBNORMAL_OPERAND = 0x02;
inline constexpr DecimalStatusFlags DECIMAL_OVERFLOW = 0x08;
inline constexpr DecimalStatusFlags DECIMAL_UNDERFLOW = 0x10;
inline constexpr DecimalStatusFlags DECIMAL_INEXACT = 0x20;

// The default NaN of decimal128: positive, quiet, payload 0.
inline constexpr Decimal128 DECIMAL128_DEFAULT_NAN = {0, 0x7C00000000000000ull};
// The largest finite decimal64, 9999999999999999 * 10^369, in BID.
inline constexpr std::uint64_t DECIMAL64_LARGEST = 0x77FB86F26FC0FFFFull;

// Re-encoding between BID and DPD; the number is unchanged (infinities
// become canonical, non-canonical coefficients and payloads 0). No flags.
std::uint64_t decFloat64BidToDpd(std::uint64_t bid) noexcept;
std::uint64_t decFloat64DpdToBid(std::uint64_t dpd) noexcept;
Decimal128 decFloat128BidToDpd(const Decimal128& bid) noexcept;
Decimal128 decFloat128DpdToBid(const Decimal128& dpd) noexcept;

// A decimal64 (BID) as the same decimal128 (BID), exact; a NaN keeps its
// payload's digits at the top (times 10^18) and becomes quiet, a signalling
// one setting DECIMAL_INVALID.
Decimal128 decFloat64ToDecimal128(std::uint64_t bid, DecimalStatusFlags& status) noexcept;

// A decimal128 narrowed to decimal64 (BID), rounded to 16 digits by `mode`:
// DECIMAL_INEXACT when rounded, DECIMAL_UNDERFLOW for an inexact subnormal
// result, DECIMAL_OVERFLOW (with the infinity or the largest finite value by
// the mode) above the range, DECIMAL_INVALID for a signalling NaN.
std::uint64_t decimal128ToDecimal64(const Decimal128& value, DecimalRoundingMode mode,
                                    DecimalStatusFlags& status) noexcept;

// Assembles a decimal64 from a sign, a biased exponent (any value) and a
// coefficient of at most 10^16: a carry to 10^16 is taken into the exponent,
// exponents below 0 round the coefficient into the subnormal range, above
// 767 the coefficient is clamped (multiplied by ten) or the value overflows.
std::uint64_t decimal64Pack(bool negative, std::int64_t biasedExponent, std::uint64_t coefficient,
                            DecimalRoundingMode mode, DecimalStatusFlags& status) noexcept;

// A binary float or double as a decimal128: exact when the value has a
// short decimal expansion (m * 2^k, m odd: k >= 0 with an integer below
// 10^34, or k from -48 to -1 with m * 5^-k below 10^34; the exponent is then
// 0 or k), else rounded to exactly 34 digits (DECIMAL_INEXACT when digits
// were dropped). A subnormal input sets DECIMAL_SUBNORMAL_OPERAND; a NaN
// keeps its payload bits (shifted to bit 109) and becomes quiet, a
// signalling one setting DECIMAL_INVALID.
Decimal128 floatToDecimal128(float x, DecimalRoundingMode mode,
                             DecimalStatusFlags& status) noexcept;
Decimal128 doubleToDecimal128(double x, DecimalRoundingMode mode,
                              DecimalStatusFlags& status) noexcept;

// x rounded by `mode` to the exponent of y (IEEE 754-2008 quantize):
// DECIMAL_INEXACT when digits were dropped; DECIMAL_INVALID and the default
// NaN when the result would need more than 34 digits or exactly one
// operand is infinite; NaN operands give the (quieted) NaN.
Decimal128 decimal128Quantize(const Decimal128& x, const Decimal128& y, DecimalRoundingMode mode,
                              DecimalStatusFlags& status) noexcept;

}  // namespace ORVEX
