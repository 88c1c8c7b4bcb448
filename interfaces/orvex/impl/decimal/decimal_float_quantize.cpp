// Quantize for decimal128: x rounded to the exponent of y.
#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"

namespace ORVEX {

Decimal128 decimal128Quantize(const Decimal128& x, const Decimal128& y, DecimalRoundingMode mode,
                              DecimalStatusFlags& status) noexcept {
  using namespace DecimalArithmetic;
  const Decoded128 a = decode128(x);
  const Decoded128 b = decode128(y);
  if (a.kind == Decoded128::NaN || b.kind == Decoded128::NaN) {
    if ((a.kind == Decoded128::NaN && a.signalling) ||
        (b.kind == Decoded128::NaN && b.signalling)) {
      status |= DECIMAL_INVALID;
    }
    const Decoded128& nan = a.kind == Decoded128::NaN ? a : b;
    return quietNaN128(nan.negative, nan.coefficient);
  }
  const bool xInfinite = a.kind == Decoded128::Infinity;
  const bool yInfinite = b.kind == Decoded128::Infinity;
  if (xInfinite && yInfinite) return x;
  if (xInfinite || yInfinite) {
    status |= DECIMAL_INVALID;
    return DECIMAL128_DEFAULT_NAN;
  }
  if (a.coefficient == 0) return encode128(a.negative, b.biasedExponent, 0);

  const int shift = a.biasedExponent - b.biasedExponent;  // digits gained (> 0) or dropped
  const int resultDigits = digitCount(a.coefficient) + shift;
  if (resultDigits > 34) {
    status |= DECIMAL_INVALID;
    return DECIMAL128_DEFAULT_NAN;
  }
  const DecimalRoundingMode m = magnitudeMode(mode, a.negative);
  if (resultDigits < 0) {
    status |= DECIMAL_INEXACT;
    return encode128(a.negative, b.biasedExponent, m == DECIMAL_ROUND_UPWARD ? 1 : 0);
  }
  if (shift >= 0) return encode128(a.negative, b.biasedExponent, a.coefficient * pow10(shift));
  bool inexact = false;
  const uint128 c = divideRounded(a.coefficient, -shift, m, inexact);
  if (inexact) status |= DECIMAL_INEXACT;
  return encode128(a.negative, b.biasedExponent, c);
}

}  // namespace ORVEX
