// The FIXED8, FIXED12 and FIXED16 values and their working form Fixed16: a
// decimal number held as a two's-complement integer scaled by 10^-scale,
// the scale coming from the column (it is never stored in the value).
//
// Layouts (little-endian, as on the wire):
//   Fixed8   one signed 64-bit integer
//   Fixed12  96 bits as three 32-bit words low, middle, high (high signed);
//            4-byte aligned, 12 bytes
//   Fixed16  128 bits as the low word (unsigned) and the high word (signed)
// A scaled value has at most 38 digits (10^38 - 1 < 2^127); every helper
// that takes a value or target scale refuses a scale above 38 with
// ORVEX_NOT_OK (a negative one too), except fromPackedDecimal, which takes
// its scales unchecked. Results are ORVEX_Retcode values: ORVEX_OK,
// ORVEX_NOT_OK (invalid input), ORVEX_OVERFLOW (does not fit: more than 38
// digits, beyond the signed 128-bit range, out of the float range, a NaN
// or an infinity). After a failure the output holds no usable value.
// Digit arrays hold digit values 0-9, most significant first.
//
// Where digits are dropped the value is cut toward zero unless a helper
// says it rounds. Pure functions on caller-owned memory: no allocation, no
// state; any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/wide_arithmetic.h"

namespace ORVEX {

using Fixed8 = std::int64_t;

struct Fixed12 {
  std::uint32_t low;
  std::uint32_t middle;
  std::int32_t high;
};
static_assert(sizeof(Fixed12) == 12 && alignof(Fixed12) == 4);

struct Fixed16 {
  std::uint64_t low;
  std::int64_t high;

  using int128 = zqtc::impl::int128;
  using uint128 = zqtc::impl::uint128;

  // The largest scale and digit count of a FIXED value.
  static constexpr std::int32_t MAX_SCALE = 38;
  // A digit area that holds every magnitude (2^127 has 39 digits).
  static constexpr std::size_t DIGIT_AREA = 40;

  int128 toInt128() const noexcept {
    return static_cast<int128>((static_cast<uint128>(static_cast<std::uint64_t>(high)) << 64) |
                               low);
  }
  static Fixed16 fromInt128(int128 v) noexcept {
    const auto u = static_cast<uint128>(v);
    return {static_cast<std::uint64_t>(u), static_cast<std::int64_t>(u >> 64)};
  }
  bool isNegative() const noexcept { return high < 0; }
  // |v| as an unsigned value (2^127 for the most negative).
  uint128 magnitude() const noexcept {
    const auto u = static_cast<uint128>(toInt128());
    return isNegative() ? ~u + 1 : u;
  }

  // ---- Widening and narrowing ----

  static void fromFixed8(Fixed16& out, Fixed8 v) noexcept { out = fromInt128(v); }
  static void fromFixed12(Fixed16& out, const Fixed12& v) noexcept;
  // True when the value lies in the FIXED8 or FIXED12 range.
  bool fitsFixed8() const noexcept;
  bool fitsFixed12() const noexcept;
  Fixed8 toFixed8() const noexcept { return static_cast<Fixed8>(low); }
  Fixed12 toFixed12() const noexcept;

  // ---- Digits ----

  // The magnitude of digits[0..count) times 10^shift. A negative shift cuts
  // digits at the right; with `round` the first cut digit adds one when it
  // is 5 or more. ORVEX_OVERFLOW when the result has more than 38 digits
  // (a zero result never overflows); ORVEX_NOT_OK for a negative count.
  static ORVEX_Retcode fromDigits(Fixed16& out, const std::uint8_t* digits, std::int32_t count,
                                  std::int32_t shift, bool round) noexcept;
  // The digits of |value| into `digits` (DIGIT_AREA bytes); their count,
  // 1 for zero (the digit 0).
  static std::size_t toDigits(const Fixed16& value, std::uint8_t* digits) noexcept;
  // True when |v| needs more than n digits (always for n = 0).
  static bool exceedsDigits64(std::int64_t v, std::int32_t n) noexcept;
  static bool exceedsDigits(const Fixed16& v, std::int32_t n) noexcept;

  // ---- Scaling ----

  // Multiplies by ten `count` times; false as soon as the product leaves
  // the signed 128-bit range (the value is then unusable).
  static bool scaleByPowerOfTen(Fixed16& v, std::uint32_t count) noexcept;
  // A positive count multiplies by 10^count (ORVEX_OVERFLOW beyond the
  // range); a negative one cuts -count digits at the right.
  static ORVEX_Retcode rescale(Fixed16& v, std::int32_t count) noexcept;
  // A value beyond 34 digits rounded (half up) to its first 34 digits, an
  // all-nines value staying 10^34 - 1; the number of digits removed.
  static std::int32_t limitTo34Digits(Fixed16& v) noexcept;

  // ---- Host and decimal formats ----

  // Packed BCD of `length` bytes with `sourceScale` fraction digits, as the
  // value at `targetScale`: leading zero bytes skipped (nothing left: zero,
  // whatever the sign); at most 38 or 39 leading digits kept, the rest read
  // as zeros; surplus fraction digits cut. ORVEX_NOT_OK for a bad digit or
  // sign nibble or a negative length; ORVEX_OVERFLOW beyond 38 digits.
  static ORVEX_Retcode fromPackedDecimal(Fixed16& out, const std::uint8_t* data,
                                         std::int64_t length, std::int32_t sourceScale,
                                         std::int32_t targetScale) noexcept;
  // The coefficient's digits times 10^(exponent + scale), cut or with
  // `round` rounded half away from zero. The markers are not examined.
  static ORVEX_Retcode fromDecimal128(Fixed16& out, const Decimal128& d, std::int32_t scale,
                                      bool round) noexcept;
  // The magnitude (its top bit set: ORVEX_OVERFLOW) rescaled from
  // `sourceScale` (0x7FFF: the structure's own) to `targetScale`; sign byte
  // 0 or 2 negates.
  static ORVEX_Retcode fromNumericStruct(Fixed16& out, const OdbcNumeric& numeric,
                                         std::int32_t sourceScale,
                                         std::int32_t targetScale) noexcept;
  // At most 34 digits (limitTo34Digits), then normalized.
  static ORVEX_Retcode toDecimal128(const Fixed16& v, Decimal128& out, std::int32_t scale) noexcept;
  static ORVEX_Retcode toIntelDecFloat128(const Fixed16& v, std::uint8_t* out,
                                          std::int32_t scale) noexcept;
  static ORVEX_Retcode toIBMDecFloat128(const Fixed16& v, std::uint8_t* out,
                                        std::int32_t scale) noexcept;
  // Narrowed to 16 digits, ties to even (unreported); ORVEX_OVERFLOW above
  // the decimal64 range.
  static ORVEX_Retcode toIntelDecFloat64(const Fixed16& v, std::uint8_t* out,
                                         std::int32_t scale) noexcept;
  static ORVEX_Retcode toIBMDecFloat64(const Fixed16& v, std::uint8_t* out,
                                       std::int32_t scale) noexcept;
  // The double nearest to the decimal value.
  static ORVEX_Retcode toDouble(const Fixed16& v, double& out, std::int32_t scale) noexcept;
  // That double rounded to float; ORVEX_OVERFLOW from the largest float's
  // magnitude up and for a nonzero magnitude up to the smallest normal.
  static ORVEX_Retcode toFloat(const Fixed16& v, float& out, std::int32_t scale) noexcept;
  // Through the decimal128 of the binary value (34 digits, ties to even),
  // rounded half away from zero at `scale`; NaN and infinities overflow.
  static ORVEX_Retcode fromDouble(Fixed16& out, double x, std::int32_t scale) noexcept;
  static ORVEX_Retcode fromFloat(Fixed16& out, float x, std::int32_t scale) noexcept;

  // ---- Text ----

  // The decimal text scanner: blanks (9-13, 32), a sign, integer digits,
  // "." or `separator` and fraction digits, blanks, an exponent (E or e, a
  // sign, digits: beyond 32767 in magnitude ORVEX_OVERFLOW), blanks, then
  // the end or a zero character. A text without digits reads 0; an empty or
  // blank text, a lone sign or exponent marker at the end, or any other
  // character is ORVEX_NOT_OK; more than 38 digits at `scale` ORVEX_OVERFLOW.
  // The fraction beyond the scale is cut. In UCS-2 and UCS-4 only the units
  // U+0000-U+007E are characters of the number.
  // `end` null: the text ends at its first zero unit.
  static ORVEX_Retcode fromAsciiString(Fixed16& out, const char* begin, const char* end,
                                       std::int32_t scale, char separator) noexcept;
  // The scanner of the host type's unit (ASCII, UTF8, CESU8: bytes; UCS2
  // BE/LE; UCS4 BE/LE) over `length` bytes (-3: zero-terminated); any other
  // host type ORVEX_NOT_OK.
  static ORVEX_Retcode fromString(Fixed16& out, std::int32_t hostType, const void* data,
                                  std::int64_t length, std::int32_t scale,
                                  char separator) noexcept;

  friend bool operator==(const Fixed16&, const Fixed16&) = default;
};

// The trace form: "-" for a negative value and the digits of the
// magnitude; no point, no scale.
zqtc::ostream& operator<<(zqtc::ostream& out, const Fixed16& value);

}  // namespace ORVEX
