// Decimal128, the working form of every DECIMAL value: an IEEE 754-2008
// decimal128 number in the binary integer decimal (BID) encoding, and the
// helpers that build, inspect, rescale, parse, format and re-encode it.
//
// Layout: two 64-bit words, low word first (as a whole a little-endian
// 128-bit integer):
//   bits 0-112    coefficient, unsigned; canonical values are below 10^34
//   bits 113-126  exponent, biased by 6176 (exponent = field - 6176)
//   bit 127       sign
// value = (-1)^sign * coefficient * 10^exponent. The helpers produce only
// this form. Two markers share the layout and are tested in this order:
//   infinity marker  the high word shifted right by 49 is 0x3000
//   NULL marker      bits 60, 61 and 62 of the high word set (this test also
//                    matches the standard's infinities and NaNs)
// The helpers never create either marker.
//
// Conventions of the helpers:
// * Digit arrays hold digit values 0-9 (not characters), most significant
//   first.
// * Results are ORVEX_Retcode values: ORVEX_OK; ORVEX_NOT_OK for invalid
//   input (a bad character, nibble or argument); ORVEX_DATA_TRUNC when
//   nonzero digits were rounded away; ORVEX_OVERFLOW when the value does not
//   fit. After a failure the output holds no usable value, except that
//   setScale and fromDouble leave it unchanged.
// * Where this form differs from the standard it is on purpose: literal
//   digits beyond the 34th are cut, not rounded; zeros keep their exponent;
//   the two markers above.
// Pure functions on caller-owned memory: no allocation, no state; any thread
// may call them.
//
// The library orvex_decimal (interfaces/orvex/impl/decimal/) holds Decimal128, the working form of
// DECIMAL values, with its text, packed, numeric-structure, binary and DECFLOAT conversions, its
// integer part in every width and its nearest double, the decimal floating-point kernel (BID and
// DPD, decimal64 and decimal128, quantize), and the Fixed16 helpers of the fixed-point types
// (fixed16.h: scaled integers of 64, 96 and 128 bits from digits, texts in every encoding, packed
// and numeric structures, Decimal128, DECFLOAT and binary floating point).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

struct Decimal128 {
  std::uint64_t low;
  std::uint64_t high;

  static constexpr std::int32_t EXPONENT_BIAS = 6176;
  static constexpr std::int32_t MIN_EXPONENT = -6176;
  static constexpr std::int32_t MAX_EXPONENT = 6111;
  static constexpr std::uint64_t SIGN_BIT = 0x8000000000000000ull;
  static constexpr std::uint64_t COEFFICIENT_HIGH_MASK = (std::uint64_t{1} << 49) - 1;
  // The high word of a positive zero with exponent 0.
  static constexpr std::uint64_t ZERO_HIGH = 0x3040000000000000ull;
  // The buffer that holds every text of toString (a plain text longer than
  // PLAIN_TEXT_LIMIT is written by toScientificString instead).
  static constexpr std::size_t PLAIN_TEXT_LIMIT = 512;
  // The buffer of every scientific text and of the digits of a coefficient.
  static constexpr std::size_t SCIENTIFIC_TEXT_SIZE = 48;
  static constexpr std::size_t MAX_DIGITS = 35;

  // ---- Fields and markers ----

  bool isNegative() const noexcept { return (high & SIGN_BIT) != 0; }
  // The biased exponent field (14 bits).
  std::int32_t exponentField() const noexcept {
    return static_cast<std::int32_t>((high >> 49) & 0x3FFF);
  }
  std::int32_t exponent() const noexcept { return exponentField() - EXPONENT_BIAS; }
  bool isZero() const noexcept { return low == 0 && (high & COEFFICIENT_HIGH_MASK) == 0; }
  bool isInfinityMarker() const noexcept { return (high >> 49) == 0x3000; }
  bool isNullMarker() const noexcept {
    return (high & 0x7000000000000000ull) == 0x7000000000000000ull;
  }

  // The value of coefficient * 10^exponent with the given sign; the
  // coefficient must be below 2^113 and the exponent within -6176..6111.
  static Decimal128 make(bool negative, std::uint64_t coefficientHigh, std::uint64_t coefficientLow,
                         std::int32_t exponent) noexcept;
  // An integer: coefficient |value| (2^63 for the smallest), exponent 0.
  static Decimal128 fromInt64(std::int64_t value) noexcept;

  // ---- Digits ----

  // Writes the coefficient's digits (all 113 bits; exponent and sign are
  // ignored) into `digits` (MAX_DIGITS bytes hold the widest field); returns
  // their count, 0 for a zero coefficient (nothing written).
  static std::size_t getDigits(const Decimal128& value, std::uint8_t* digits) noexcept;
  // The number of decimal digits of the coefficient (high word masked to its
  // 49 coefficient bits); 0 for zero.
  static std::size_t digitCount(std::uint64_t high, std::uint64_t low) noexcept;
  // Divides the 128-bit coefficient words[1]:words[0] (low word first; the
  // caller has cleared exponent and sign) by ten in place; returns the
  // remainder 0-9.
  static std::uint32_t divideBy10(std::uint64_t words[2]) noexcept;

  // ---- Rescaling ----

  // The length of toString's plain text without the terminator, from the
  // n coefficient digits (0 for zero) and the exponent e: n + e for e >= 0,
  // n + 1 when the point falls inside the digits, else 2 - e; at least 1;
  // one more for the sign. A zero's text ("0", "-0") may be shorter; a
  // marker's length is at least that of its word.
  static std::size_t plainTextLength(const Decimal128& value) noexcept;
  // Strips trailing zeros of the coefficient, raising the exponent (never
  // above 6111); a zero coefficient is left as it is.
  static void normalize(Decimal128& value) noexcept;
  // Quantizes to exponent -scale, rounding to nearest with ties to even:
  // ORVEX_DATA_TRUNC when digits were dropped, ORVEX_OVERFLOW (value
  // unchanged) when the result would need more than 34 digits or the
  // exponent is out of range.
  static ORVEX_Retcode setScale(Decimal128& value, std::int32_t scale) noexcept;

  // ---- Text ----

  // Literal: blanks (space, 09-0D), an optional sign, digits with at most one
  // point, an optional exponent suffix, blanks. At most 34 integer digits
  // (more: ORVEX_OVERFLOW); fraction digits up to the last nonzero one, at
  // most 34 in all, further ones cut without rounding; exponent within
  // -6176..6111 (else ORVEX_OVERFLOW). Anything else: ORVEX_NOT_OK.
  static ORVEX_Retcode fromString(Decimal128& out, const char* text) noexcept;
  // The plain text ("inf", "null", "-0.00123", "500", ...), zero-terminated;
  // the buffer holds plainTextLength + 1 bytes (at least 5).
  static void toString(const Decimal128& value, char* text) noexcept;
  // "0.<digits>E<exponent + digit count>" ("-" in front for a set sign bit;
  // "0" for a zero coefficient; "inf", "null"), zero-terminated, at most
  // SCIENTIFIC_TEXT_SIZE bytes.
  static void toScientificString(const Decimal128& value, char* text) noexcept;

  // ---- Host formats ----

  // Packed BCD of `length` bytes (two digits a byte, the last byte's low
  // nibble the sign: A, C, E, F positive; B, D negative) with exponent
  // -scale. False for no data, a bad nibble, or more digits than a
  // coefficient holds.
  static bool fromPackedDecimal(Decimal128& out, const std::uint8_t* data, std::size_t length,
                                std::int32_t precision, std::int32_t scale) noexcept;
  // scaleOverride 0x7FFF uses the structure's own scale. ORVEX_OVERFLOW when
  // the magnitude is not a canonical coefficient or the exponent is out of
  // range. The result is normalized.
  static ORVEX_Retcode fromNumericStruct(Decimal128& out, const OdbcNumeric& numeric,
                                         std::int32_t scaleOverride) noexcept;
  // scale 0x7FFF keeps the value's own exponent (-127..128); another scale
  // (-128..127) rescales with setScale (ORVEX_DATA_TRUNC passed on). The
  // precision field is capped at 38; the coefficient is not checked
  // against it.
  static ORVEX_Retcode toNumericStruct(OdbcNumeric& numeric, const Decimal128& value,
                                       std::int32_t precision, std::int32_t scale) noexcept;
  // The value rounded to seven fraction digits; `failed` for a NaN, an
  // infinity or a magnitude of 10^27 and more.
  static Decimal128& fromFloat(Decimal128& out, float x, bool& failed) noexcept;
  // The value rounded to 17 significant digits; `failed` (out unchanged) for
  // a NaN or an infinity.
  static Decimal128& fromDouble(Decimal128& out, double x, bool& failed) noexcept;
  // DECFLOAT host data: IBM is densely packed decimal, Intel binary integer
  // decimal (16 bytes: the Decimal128 itself). The 8-byte forms round to 16
  // digits (ties to even, unreported) and give ORVEX_OVERFLOW, writing
  // nothing, above the decimal64 range.
  static ORVEX_Retcode fromIBMDecFloat128(Decimal128& out, const std::uint8_t* bytes) noexcept;
  static ORVEX_Retcode fromIBMDecFloat64(Decimal128& out, const std::uint8_t* bytes) noexcept;
  static ORVEX_Retcode fromIntelDecFloat64(Decimal128& out, const std::uint8_t* bytes) noexcept;
  static void toIBMDecFloat128(const Decimal128& value, std::uint8_t* bytes) noexcept;
  static ORVEX_Retcode toIBMDecFloat64(const Decimal128& value, std::uint8_t* bytes) noexcept;
  static ORVEX_Retcode toIntelDecFloat64(const Decimal128& value, std::uint8_t* bytes) noexcept;

  // ---- Integers and doubles ----

  // The integer part of the value (truncated toward zero) in the target's
  // width. Results: 0 exact (also a zero coefficient, whatever its sign and
  // exponent); 1 the NULL marker; 2 fraction digits dropped (also all-zero
  // ones, and a value below one in magnitude, which gives 0); 3 the integer
  // part outside the target's range, or the infinity marker. The output is
  // written for 0 and 2 only. The unsigned forms refuse every negative
  // nonzero value with 3, also one whose integer part is 0.
  static int toInt8(const Decimal128& value, std::int8_t& out) noexcept;
  static int toInt16(const Decimal128& value, std::int16_t& out) noexcept;
  static int toInt32(const Decimal128& value, std::int32_t& out) noexcept;
  static int toInt64(const Decimal128& value, std::int64_t& out) noexcept;
  static int toUInt8(const Decimal128& value, std::uint8_t& out) noexcept;
  static int toUInt16(const Decimal128& value, std::uint16_t& out) noexcept;
  static int toUInt32(const Decimal128& value, std::uint32_t& out) noexcept;
  static int toUInt64(const Decimal128& value, std::uint64_t& out) noexcept;
  // The nearest double (ties to even): 3 for the infinity marker and 1 for
  // the NULL marker (out untouched); else 0, with +0.0 for a zero
  // coefficient, an infinity of the value's sign beyond the double range
  // and zero or a subnormal below it.
  static int toDouble(const Decimal128& value, double& out) noexcept;

  friend bool operator==(const Decimal128&, const Decimal128&) = default;
};

// SQL_NUMERIC_STRUCT from a literal without exponent: blanks, an optional
// sign, at most 38 integer digits (more: ORVEX_OVERFLOW), fraction digits up
// to the last nonzero one and 38 in all, blanks; precision 38.
ORVEX_Retcode numericStructFromString(OdbcNumeric& numeric, const char* text) noexcept;

// Reads an exponent suffix (blanks, then E or e, a sign, digits, blanks) up
// to the end of `text` into `exponent` (0 when there is none; saturated at
// the 16-bit limits); 1 on a syntax error, else 0.
int parseExponentSuffix(const char* text, std::int16_t& exponent) noexcept;

// The trace form: "inf", "null", or an optional "-", "0.", the digits, "E"
// and exponent + digit count ("0.E" and the exponent for a zero
// coefficient).
zqtc::ostream& operator<<(zqtc::ostream& out, const Decimal128& value);

}  // namespace ORVEX
