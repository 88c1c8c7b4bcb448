#include "interfaces/orvex/impl/decimal/decimal128.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "interfaces/orvex/impl/decimal/testing/decimal_values.h"
#include "zqt/base/allocator.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using testing::coefficientOf;
using testing::d128;
using testing::d64;
using testing::show;
using testing::show64;
using testing::uint128;
using testing::wide;

constexpr Decimal128 INFINITY_MARKER = {0, std::uint64_t{0x3000} << 49};
constexpr Decimal128 NULL_MARKER = {0, 0x7000000000000000ull};

struct Literal {
  const char* text;
  ORVEX_Retcode result;
  const char* value;  // show() of the result when it is ORVEX_OK
};

// The literal rules, including where they differ from the standard's
// conversion: digits past the 34th are cut, not rounded; a zero written
// without a point is positive with exponent 0.
TEST(Decimal128Literal, GrammarAndLimits) {
  const Literal cases[] = {
      {"  +000", ORVEX_OK, "0E0"},
      {"-0", ORVEX_OK, "0E0"},
      {"-0.0", ORVEX_OK, "-0E0"},
      {".", ORVEX_OK, "0E0"},
      {"E5", ORVEX_OK, "0E5"},
      {"1.2500", ORVEX_OK, "125E-2"},
      {"-12.5e3", ORVEX_OK, "-125E2"},
      {"  42  ", ORVEX_OK, "42E0"},
      {"42 E-3 ", ORVEX_OK, "42E-3"},
      {"0.000123", ORVEX_OK, "123E-6"},
      {"1E6111", ORVEX_OK, "1E6111"},
      {"1E-6176", ORVEX_OK, "1E-6176"},
      {"1E-6177", ORVEX_OVERFLOW, nullptr},
      {"1E6112", ORVEX_OVERFLOW, nullptr},
      {"1E99999", ORVEX_OVERFLOW, nullptr},
      {"1E-99999", ORVEX_OVERFLOW, nullptr},
      {"1234567890123456789012345678901234", ORVEX_OK, "1234567890123456789012345678901234E0"},
      {"12345678901234567890123456789012345", ORVEX_OVERFLOW, nullptr},
      {"1234567890123456789012345678901234.9", ORVEX_OK, "1234567890123456789012345678901234E0"},
      {"1.23456789012345678901234567890123456789", ORVEX_OK,
       "1234567890123456789012345678901234E-33"},
      {"12a.5", ORVEX_NOT_OK, nullptr},
      {"12.5a", ORVEX_NOT_OK, nullptr},
      {"12a", ORVEX_NOT_OK, nullptr},
      {"1E 5", ORVEX_NOT_OK, nullptr},
      {"1E", ORVEX_NOT_OK, nullptr},
      {"1E+", ORVEX_NOT_OK, nullptr},
      {"1E5x", ORVEX_NOT_OK, nullptr},
      {"", ORVEX_NOT_OK, nullptr},
      {"   -", ORVEX_NOT_OK, nullptr},
      {"+-1", ORVEX_NOT_OK, nullptr},
  };
  for (const Literal& c : cases) {
    Decimal128 v{};
    EXPECT_EQ(Decimal128::fromString(v, c.text), c.result) << c.text;
    if (c.result == ORVEX_OK) {
      EXPECT_EQ(show(v), c.value) << c.text;
    }
  }
}

TEST(Decimal128Literal, ExponentSuffix) {
  const struct {
    const char* text;
    int result;
    std::int16_t exponent;
  } cases[] = {
      {"", 0, 0},
      {"  ", 0, 0},
      {"E7", 0, 7},
      {"e-007", 0, -7},
      {" E+12 ", 0, 12},
      {"E99999", 0, 32767},
      {"E-99999", 0, -32768},
      {"E", 1, 0},
      {"E-", 1, 0},
      {"E 1", 1, 0},
      {"x", 1, 0},
      {"E1 2", 1, 0},
  };
  for (const auto& c : cases) {
    std::int16_t e = 99;
    EXPECT_EQ(parseExponentSuffix(c.text, e), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(e, c.exponent) << c.text;
    }
  }
}

TEST(Decimal128Text, PlainScientificAndTraceForms) {
  const struct {
    Decimal128 value;
    const char* plain;
    const char* scientific;
    const char* trace;
  } cases[] = {
      {d128("5", 2), "500", "0.5E3", "0.5E3"},
      {d128("123", -5), "0.00123", "0.123E-2", "0.123E-2"},
      {d128("123", -1), "12.3", "0.123E2", "0.123E2"},
      {d128("123", 0), "123", "0.123E3", "0.123E3"},
      {d128("10", 0), "10", "0.10E2", "0.10E2"},
      {d128("12345", -2, true), "-123.45", "-0.12345E3", "-0.12345E3"},
      {d128("0", 0), "0", "0", "0.E0"},
      {d128("0", -3, true), "-0", "-0", "-0.E-3"},
      {INFINITY_MARKER, "inf", "inf", "inf"},
      {NULL_MARKER, "null", "null", "null"},
      {{0, 0x7800000000000000ull}, "null", "null", "null"},  // a standard infinity
  };
  for (const auto& c : cases) {
    char text[600];
    Decimal128::toString(c.value, text);
    EXPECT_STREQ(text, c.plain);
    if (c.value.isNullMarker() || c.value.isInfinityMarker() || c.value.isZero()) {
      EXPECT_GE(Decimal128::plainTextLength(c.value), std::strlen(text));
    } else {
      EXPECT_EQ(Decimal128::plainTextLength(c.value), std::strlen(text)) << c.plain;
    }
    Decimal128::toScientificString(c.value, text);
    EXPECT_STREQ(text, c.scientific);
    zqtc::ostringstream trace(zqtc::allocator::get_malloc_allocator());
    trace << c.value;
    EXPECT_EQ(std::string(trace.str().c_str()), c.trace);
  }
  // A zero at exponent 0 is one digit: the length holds "0" and "-0".
  EXPECT_EQ(Decimal128::plainTextLength(d128("0", 0)), 1u);
  EXPECT_EQ(Decimal128::plainTextLength(d128("0", 0, true)), 2u);
  // The widest plain texts still fit their computed length.
  char text[Decimal128::PLAIN_TEXT_LIMIT + 64];
  const Decimal128 tiny = d128("9999999999999999999999999999999999", -500, true);
  Decimal128::toString(tiny, text);
  EXPECT_EQ(std::strlen(text), Decimal128::plainTextLength(tiny));
  EXPECT_EQ(Decimal128::plainTextLength(d128("1", 600)), 601u);
}

// Every digit of coefficients of every length, against std::to_chars for
// 64-bit ones and Python's int for the wider ones.
TEST(Decimal128Digits, EveryDigitAsTheStandardText) {
  const auto digitsOf = [](const Decimal128& d) {
    std::uint8_t digits[Decimal128::MAX_DIGITS];
    const std::size_t n = Decimal128::getDigits(d, digits);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + digits[i]);
    return text;
  };
  std::uint64_t power = 1;
  for (int length = 1; length <= 20; ++length) {
    const std::uint64_t smallest = power;
    const std::uint64_t largest = length == 20 ? ~0ull : power * 10 - 1;
    for (const std::uint64_t v : {smallest, largest, smallest + (largest - smallest) / 3}) {
      char text[24];
      const std::string expected(text, std::to_chars(text, text + sizeof text, v).ptr);
      EXPECT_EQ(digitsOf(Decimal128::make(false, 0, v, 0)), expected) << v;
    }
    if (length < 20) power *= 10;
  }
  const struct {
    std::uint64_t high, low;
    const char* text;
  } wide[] = {
      {0x4ull, 0x61e831039154e2efull, "80841919002507010799"},
      {0x15ull, 0x5d4731a229b53877ull, "394103021089328543863"},
      {0x819cace5f7ceull, 0x46079c42a6233255ull, "2628843941659222281177394038649429"},
      {0x1f04d49e17128ull, 0x9906e8323f1f65a8ull, "10066198596873229564837379199428008"},
  };
  for (const auto& w : wide) {
    EXPECT_EQ(digitsOf(Decimal128::make(true, w.high, w.low, -3)), w.text);
  }
}

TEST(Decimal128Digits, CountsDigitsAndNormalizes) {
  std::uint8_t digits[Decimal128::MAX_DIGITS];
  EXPECT_EQ(Decimal128::getDigits(d128("0", 5), digits), 0u);
  ASSERT_EQ(Decimal128::getDigits(d128("1000000000123", 5), digits), 13u);
  EXPECT_EQ(digits[0], 1);
  EXPECT_EQ(digits[12], 3);
  // The widest coefficient field, 2^113 - 1, has 35 digits.
  const Decimal128 widest = Decimal128::make(false, Decimal128::COEFFICIENT_HIGH_MASK, ~0ull, 0);
  EXPECT_EQ(Decimal128::getDigits(widest, digits), 35u);
  EXPECT_EQ(Decimal128::digitCount(widest.high, widest.low), 35u);
  EXPECT_EQ(Decimal128::digitCount(0, 9999999999999999999ull), 19u);
  EXPECT_EQ(Decimal128::digitCount(0, 10000000000000000000ull), 20u);
  for (int k = 1; k <= 34; ++k) {
    const uint128 p =
        testing::wide(("1" + std::string(static_cast<std::size_t>(k - 1), '0')).c_str());
    EXPECT_EQ(
        Decimal128::digitCount(static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)),
        static_cast<std::size_t>(k));
    EXPECT_EQ(Decimal128::digitCount(static_cast<std::uint64_t>((p - 1) >> 64),
                                     static_cast<std::uint64_t>(p - 1)),
              static_cast<std::size_t>(k - 1));
  }
  std::uint64_t words[2] = {123, 0};
  EXPECT_EQ(Decimal128::divideBy10(words), 3u);
  EXPECT_EQ(words[0], 12u);

  Decimal128 v = d128("1200", -5, true);
  Decimal128::normalize(v);
  EXPECT_EQ(show(v), "-12E-3");
  v = d128("0", -5);
  Decimal128::normalize(v);
  EXPECT_EQ(show(v), "0E-5");
  v = d128("1000", 6110);  // the exponent stops at 6111
  Decimal128::normalize(v);
  EXPECT_EQ(show(v), "100E6111");
}

TEST(Decimal128Scale, QuantizesWithTiesToEven) {
  const struct {
    Decimal128 value;
    std::int32_t scale;
    ORVEX_Retcode result;
    const char* expected;
  } cases[] = {
      {d128("125", -2), 1, ORVEX_DATA_TRUNC, "12E-1"},
      {d128("135", -2), 1, ORVEX_DATA_TRUNC, "14E-1"},
      {d128("12", 0), 3, ORVEX_OK, "12000E-3"},
      {d128("12", 0), 33, ORVEX_OVERFLOW, "12E0"},  // 35 digits: unchanged
      {d128("12", 0), 32, ORVEX_OK, "1200000000000000000000000000000000E-32"},
      {d128("12", 0), 7000, ORVEX_OVERFLOW, "12E0"},
  };
  for (const auto& c : cases) {
    Decimal128 v = c.value;
    EXPECT_EQ(Decimal128::setScale(v, c.scale), c.result) << show(c.value);
    EXPECT_EQ(show(v), c.expected);
  }
}

TEST(Decimal128Packed, DecodesNibblesSignsAndPads) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::int32_t precision;
    std::int32_t scale;
    bool ok;
    const char* expected;
  } cases[] = {
      {{0x12, 0x3C}, 3, 1, true, "123E-1"},
      {{0x01, 0x23, 0x4D}, 4, 2, true, "-1234E-2"},
      {{0xF1, 0x23, 0x4D}, 4, 0, true, "-1234E0"},  // the pad nibble is ignored
      {{0x12, 0x3F}, 3, 0, true, "123E0"},
      {{0x12, 0x3A}, 3, 0, true, "123E0"},
      {{0x12, 0x3E}, 3, 0, true, "123E0"},
      {{0x12, 0x3B}, 3, 0, true, "-123E0"},
      {{0x00, 0x00, 0x00}, 5, 2, true, "0E0"},
      {{0x00, 0x05, 0x5C}, 5, 2, true, "55E-2"},
      {{0x12, 0x35}, 3, 0, false, nullptr},  // sign nibble 5
      {{0x1A, 0x3C}, 3, 0, false, nullptr},  // digit nibble A
      {{0x12, 0xAC}, 3, 0, false, nullptr},  // last digit A
      {{}, 3, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    Decimal128 v{};
    EXPECT_EQ(
        Decimal128::fromPackedDecimal(v, c.bytes.data(), c.bytes.size(), c.precision, c.scale),
        c.ok);
    if (c.ok) {
      EXPECT_EQ(show(v), c.expected);
    }
  }
  // More significant digits than a coefficient holds are refused, not wrapped.
  std::vector<std::uint8_t> wide(20, 0x99);
  wide.back() = 0x9C;
  Decimal128 v{};
  EXPECT_FALSE(Decimal128::fromPackedDecimal(v, wide.data(), wide.size(), 39, 0));
  EXPECT_FALSE(Decimal128::fromPackedDecimal(v, nullptr, 3, 5, 0));
}

OdbcNumeric numeric(std::int8_t scale, std::uint8_t sign, uint128 magnitude) {
  OdbcNumeric n{};
  n.precision = 38;
  n.scale = scale;
  n.sign = sign;
  for (int i = 0; i < 16; ++i) n.val[i] = static_cast<std::uint8_t>(magnitude >> (8 * i));
  return n;
}

uint128 magnitudeOf(const OdbcNumeric& n) {
  uint128 m = 0;
  for (int i = 15; i >= 0; --i) m = (m << 8) | n.val[i];
  return m;
}

TEST(Decimal128Numeric, FromTheStructure) {
  Decimal128 v{};
  EXPECT_EQ(Decimal128::fromNumericStruct(v, numeric(2, 2, 12345), 0x7FFF), ORVEX_OK);
  EXPECT_EQ(show(v), "-12345E-2");
  EXPECT_EQ(Decimal128::fromNumericStruct(v, numeric(2, 0, 12300), 0x7FFF), ORVEX_OK);
  EXPECT_EQ(show(v), "-123E0");  // normalized
  EXPECT_EQ(Decimal128::fromNumericStruct(v, numeric(2, 1, 5), 4), ORVEX_OK);
  EXPECT_EQ(show(v), "5E-4");
  const uint128 withZeroBytes = (uint128{1} << 72) + 5;
  EXPECT_EQ(Decimal128::fromNumericStruct(v, numeric(0, 1, withZeroBytes), 0x7FFF), ORVEX_OK);
  EXPECT_EQ(coefficientOf(v), withZeroBytes);
  EXPECT_EQ(Decimal128::fromNumericStruct(v, numeric(0, 1, uint128{1} << 113), 0x7FFF),
            ORVEX_OVERFLOW);
  EXPECT_EQ(Decimal128::fromNumericStruct(v, numeric(0, 1, 1), -6112), ORVEX_OVERFLOW);
  // Below 2^113 but above 10^34 - 1, with no trailing zero to strip: not a
  // canonical coefficient.
  EXPECT_EQ(Decimal128::fromNumericStruct(
                v, numeric(0, 1, wide("10000000000000000000000000000000001")), 0x7FFF),
            ORVEX_OVERFLOW);
  EXPECT_EQ(Decimal128::fromNumericStruct(
                v, numeric(0, 1, wide("10000000000000000000000000000000000")), 0x7FFF),
            ORVEX_OK);
  EXPECT_EQ(show(v), "1E34");
}

TEST(Decimal128Numeric, IntoTheStructure) {
  OdbcNumeric n{};
  EXPECT_EQ(Decimal128::toNumericStruct(n, d128("125", -2), 10, 1), ORVEX_DATA_TRUNC);
  EXPECT_EQ(n.precision, 10);
  EXPECT_EQ(n.scale, 1);
  EXPECT_EQ(n.sign, 1);
  EXPECT_EQ(magnitudeOf(n), 12u);
  EXPECT_EQ(Decimal128::toNumericStruct(n, d128("42", 200), 50, 0x7FFF), ORVEX_OVERFLOW);
  EXPECT_EQ(Decimal128::toNumericStruct(n, d128("42", -3, true), 50, 0x7FFF), ORVEX_OK);
  EXPECT_EQ(n.precision, 38);
  EXPECT_EQ(n.scale, 3);
  EXPECT_EQ(n.sign, 0);
  EXPECT_EQ(magnitudeOf(n), 42u);
  EXPECT_EQ(Decimal128::toNumericStruct(n, d128("42", 128), 5, 0x7FFF), ORVEX_OK);
  EXPECT_EQ(n.scale, -128);
  EXPECT_EQ(Decimal128::toNumericStruct(n, d128("42", 0), 5, 128), ORVEX_OVERFLOW);
  EXPECT_EQ(Decimal128::toNumericStruct(n, d128("42", 0), 5, -2), ORVEX_DATA_TRUNC);
  EXPECT_EQ(magnitudeOf(n), 0u);
  EXPECT_EQ(Decimal128::toNumericStruct(n, d128("12345678901234567890123456789012", 0), 38, 3),
            ORVEX_OVERFLOW);
}

TEST(Decimal128Numeric, FromText) {
  const struct {
    const char* text;
    ORVEX_Retcode result;
    std::int8_t scale;
    std::uint8_t sign;
    const char* magnitude;
  } cases[] = {
      {"1.50", ORVEX_OK, 1, 1, "15"},
      {"0.0", ORVEX_OK, 0, 1, "0"},
      {"-0", ORVEX_OK, 0, 1, "0"},
      {" -12.3400 ", ORVEX_OK, 2, 0, "1234"},
      {"+7", ORVEX_OK, 0, 1, "7"},
      {"12345678901234567890123456789012345678", ORVEX_OK, 0, 1,
       "12345678901234567890123456789012345678"},
      {"123456789012345678901234567890123456789", ORVEX_OVERFLOW, 0, 1, "0"},
      {"1234567890123456789012345678901234567.89", ORVEX_OK, 1, 1,
       "12345678901234567890123456789012345678"},
      {"1.5x", ORVEX_NOT_OK, 0, 1, "0"},
      {"1 5", ORVEX_NOT_OK, 0, 1, "0"},
      {"1e5", ORVEX_NOT_OK, 0, 1, "0"},
      {"", ORVEX_NOT_OK, 0, 1, "0"},
  };
  for (const auto& c : cases) {
    OdbcNumeric n{};
    EXPECT_EQ(numericStructFromString(n, c.text), c.result) << c.text;
    if (c.result != ORVEX_OK) continue;
    EXPECT_EQ(n.precision, 38) << c.text;
    EXPECT_EQ(n.scale, c.scale) << c.text;
    EXPECT_EQ(n.sign, c.sign) << c.text;
    EXPECT_EQ(testing::digitsOf(magnitudeOf(n)), c.magnitude) << c.text;
  }
}

TEST(Decimal128Binary, FloatsToSevenFractionDigitsDoublesToSeventeenDigits) {
  bool failed = true;
  Decimal128 v{};
  Decimal128::fromFloat(v, 0.1f, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(show(v), "1000000E-7");
  Decimal128::fromFloat(v, 1e30f, failed);
  EXPECT_TRUE(failed);
  Decimal128::fromFloat(v, std::numeric_limits<float>::quiet_NaN(), failed);
  EXPECT_TRUE(failed);
  Decimal128::fromFloat(v, std::numeric_limits<float>::infinity(), failed);
  EXPECT_TRUE(failed);

  Decimal128::fromDouble(v, 0.1, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(show(v), "10000000000000001E-17");
  Decimal128::fromDouble(v, 123.0, failed);
  EXPECT_EQ(show(v), "12300000000000000E-14");
  const Decimal128 before = v;
  Decimal128::fromDouble(v, std::numeric_limits<double>::quiet_NaN(), failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(v, before);
  Decimal128::fromDouble(v, -std::numeric_limits<double>::infinity(), failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(v, before);
}

TEST(Decimal128DecFloat, HostFormatsBothWays) {
  std::uint8_t bytes[16];
  // 20 digits round to 16 without an error.
  EXPECT_EQ(Decimal128::toIntelDecFloat64(d128("12345678901234567890", 0), bytes), ORVEX_OK);
  std::uint64_t bid = 0;
  std::memcpy(&bid, bytes, 8);
  EXPECT_EQ(show64(bid), "1234567890123457E4");
  std::memset(bytes, 0xAB, sizeof bytes);
  EXPECT_EQ(Decimal128::toIntelDecFloat64(d128("1", 400), bytes), ORVEX_OVERFLOW);
  EXPECT_EQ(bytes[0], 0xAB);  // nothing stored
  EXPECT_EQ(Decimal128::toIBMDecFloat64(d128("1", 400), bytes), ORVEX_OVERFLOW);
  EXPECT_EQ(Decimal128::toIBMDecFloat64(d128("750", -2, true), bytes), ORVEX_OK);
  std::uint64_t dpd = 0;
  std::memcpy(&dpd, bytes, 8);
  EXPECT_EQ(dpd, 0xA2300000000003D0ull);

  Decimal128 v{};
  EXPECT_EQ(Decimal128::fromIBMDecFloat64(v, bytes), ORVEX_OK);
  EXPECT_EQ(show(v), "-750E-2");
  bid = d64(42, -3);
  std::memcpy(bytes, &bid, 8);
  EXPECT_EQ(Decimal128::fromIntelDecFloat64(v, bytes), ORVEX_OK);
  EXPECT_EQ(show(v), "42E-3");

  const Decimal128 x = d128("1234567890123456789012345678901234", -20, true);
  Decimal128::toIBMDecFloat128(x, bytes);
  EXPECT_EQ(Decimal128::fromIBMDecFloat128(v, bytes), ORVEX_OK);
  EXPECT_EQ(v, x);
}

TEST(Decimal128Markers, InfinityIsTestedBeforeNull) {
  EXPECT_TRUE(INFINITY_MARKER.isInfinityMarker());
  EXPECT_FALSE(INFINITY_MARKER.isNullMarker());
  EXPECT_TRUE(NULL_MARKER.isNullMarker());
  EXPECT_FALSE(NULL_MARKER.isInfinityMarker());
  EXPECT_FALSE(d128("1", 6111).isNullMarker());
  EXPECT_FALSE(d128("1", 6111, true).isInfinityMarker());
  EXPECT_EQ(Decimal128::fromInt64(std::numeric_limits<std::int64_t>::min()).high,
            0xB040000000000000ull);
  EXPECT_EQ(Decimal128::fromInt64(std::numeric_limits<std::int64_t>::min()).low,
            0x8000000000000000ull);
  EXPECT_EQ(show(Decimal128::fromInt64(-5)), "-5E0");
}

}  // namespace
}  // namespace ORVEX
