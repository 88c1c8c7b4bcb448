// The floating-point converters beyond the reference table: texts whose
// digits come from the library's digit generator read back, NaN never
// reaches an integer conversion, REAL into INT8 at its bounds, NUMERIC and
// DECFLOAT.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/testing/column_description.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion {
namespace {

using testing::ConversionOutcome;

template <class Column>
ConversionOutcome convertValue(Column v, std::int32_t hostType, void* buffer,
                               std::int64_t bufferLength, std::int64_t& indicator,
                               const ValueMetaData* column = nullptr) {
  std::uint8_t wire[sizeof v];
  std::memcpy(wire, &v, sizeof v);
  HostVariable host{buffer, bufferLength, &indicator};
  ConversionOptions options;
  options.hasLengthHeader = false;
  options.columnIndex = 1;
  options.valueMetaData = column;
  return testing::convert(sizeof v == 4 ? 6 : 7, DatabaseValue{wire, sizeof v}, hostType, host,
                          options);
}

TEST(FloatingOutput, FixedTextsReadBackCloseToTheValue) {
  // 17 significant digits from the digit generator: the text is within
  // its stated error of the value, and plain notation.
  for (const double x : {0.30000000000000004, 1.0000000000000002e-15, 123.45600128173828,
                         0.10000000149011612, 98765.432109876543, -7.0000000000000009}) {
    char text[64] = {};
    std::int64_t indicator = 0;
    const ConversionOutcome o =
        convertValue(x, ORVEX_HOSTTYPE_ASCII, text, sizeof text - 1, indicator);
    ASSERT_EQ(o.result, ORVEX_OK) << x;
    const std::string s(text, static_cast<std::size_t>(indicator));
    EXPECT_EQ(s.find_first_of("eE"), std::string::npos) << s;
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_LE(std::fabs(back - x), 2.5e-15 * std::fabs(x)) << s;
  }
}

TEST(FloatingOutput, NaNIsRefusedByEveryIntegerHost) {
  // A NaN that is not the NULL pattern: an overflow, never a conversion.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::int32_t host : {ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_INT2, ORVEX_HOSTTYPE_INT4,
                                  ORVEX_HOSTTYPE_UINT8, ORVEX_HOSTTYPE_INT8}) {
    std::uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    std::int64_t indicator = -999;
    for (const ConversionOutcome& o :
         {convertValue(nan, host, buffer, 8, indicator),
          convertValue(static_cast<float>(nan), host, buffer, 8, indicator)}) {
      ASSERT_TRUE(o.failed()) << host;
      EXPECT_EQ(*o.failure, ORVEX_OVERFLOW);
    }
    EXPECT_EQ(indicator, -999);
    EXPECT_EQ(buffer[0], 0xEE);
  }
}

TEST(FloatingOutput, RealIntoInt8AtItsBounds) {
  const float below = std::nextafter(9223372036854775808.0f, 0.0f);
  const struct {
    float x;
    bool ok;
    std::int64_t stored;
  } cases[] = {
      {-1.5f, true, -1},
      {0.75f, true, 0},
      {below, true, static_cast<std::int64_t>(below)},
      {9223372036854775808.0f, false, 0},
      {-9223372036854775808.0f, true, std::numeric_limits<std::int64_t>::min()},
      {std::nextafter(-9223372036854775808.0f, -INFINITY), false, 0},
      {std::numeric_limits<float>::max(), false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t value = 77;
    std::int64_t indicator = -999;
    const ConversionOutcome o = convertValue(c.x, ORVEX_HOSTTYPE_INT8, &value, 8, indicator);
    if (c.ok) {
      EXPECT_EQ(o.result, ORVEX_OK) << c.x;
      EXPECT_EQ(value, c.stored);
      EXPECT_EQ(indicator, 8);
    } else {
      ASSERT_TRUE(o.failed()) << c.x;
      EXPECT_EQ(*o.failure, ORVEX_OVERFLOW);
      EXPECT_NE(o.message.find("source type REAL, target type INT8"), std::string::npos)
          << o.message;
      EXPECT_EQ(value, 77);
      EXPECT_EQ(indicator, -999);
    }
  }
}

TEST(FloatingOutput, NumericAndDecFloat) {
  std::uint8_t buffer[24] = {};
  std::int64_t indicator = 0;
  // 0.1 into an 8-byte Intel DECFLOAT: 1000000000000000 x 10^-16.
  ASSERT_EQ(convertValue(0.1, ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 8, indicator).result,
            ORVEX_OK);
  EXPECT_EQ(indicator, 8);
  Decimal128 d{};
  ASSERT_EQ(Decimal128::fromIntelDecFloat64(d, buffer), ORVEX_OK);
  EXPECT_EQ(d, Decimal128::make(false, 0, 1000000000000000ull, -16));
  // A buffer neither 8 nor 16 bytes or more: error 43.
  ConversionOutcome o = convertValue(0.1, ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 12, indicator);
  ASSERT_TRUE(o.failed());
  EXPECT_EQ(o.message, "Unsupported length 12 of decimal float parameter/column (1)");
  // A REAL of 10^27 or more has no Decimal128 of 7 fraction digits: error 12.
  for (const std::int32_t host : {ORVEX_HOSTTYPE_NUMERIC, ORVEX_HOSTTYPE_DECFLOAT_IBM}) {
    o = convertValue(1e30f, host, buffer, sizeof buffer, indicator);
    ASSERT_TRUE(o.failed());
    EXPECT_EQ(o.sqlCode, -10802);
  }
  // NUMERIC keeps the exponent of the 17 significant digits: -2.5 is
  // 25000000000000000 x 10^-16, sign 0.
  OdbcNumeric n{};
  ASSERT_EQ(convertValue(-2.5, ORVEX_HOSTTYPE_NUMERIC, &n, sizeof n, indicator).result, ORVEX_OK);
  EXPECT_EQ(indicator, 19);
  EXPECT_EQ(n.scale, 16);
  EXPECT_EQ(n.sign, 0);
  std::uint64_t magnitude = 0;
  std::memcpy(&magnitude, n.val, sizeof magnitude);
  EXPECT_EQ(magnitude, 25000000000000000ull);
}

TEST(FloatingOutput, NumericTakesTheColumnsPrecisionAndScale) {
  // The structure is written with the precision and scale of the column's
  // description; a scale of 32767 keeps the value's own exponent. The value
  // is first the DOUBLE's 17 significant digits or the REAL's 7 fraction
  // digits, then rounded to the scale, ties to even (expected values from
  // Python's decimal module: Decimal(x) quantized twice, ROUND_HALF_EVEN).
  const struct {
    double x;
    bool real;
    std::int32_t precision, scale;
    int precisionField, scaleField, sign;
    std::uint64_t magnitude;
  } cases[] = {
      {123.456, false, 10, 2, 10, 2, 1, 12346},
      {123.456, true, 10, 2, 10, 2, 1, 12346},
      {-2.5, false, 5, 0, 5, 0, 0, 2},
      {-2.5, true, 5, 0, 5, 0, 0, 2},
      {0.125, false, 10, 2, 10, 2, 1, 12},  // a tie: to even
      {0.135, false, 10, 2, 10, 2, 1, 14},  // 0.13500000000000001
      {1234.5678, false, 18, 4, 18, 4, 1, 12345678},
      {1234.5678, true, 18, 4, 18, 4, 1, 12345677},  // the REAL is 1234.5677490
      {1e-5, false, 10, 3, 10, 3, 1, 0},
      {98765.4321, false, 12, -2, 12, -2, 1, 988},
      {0.1, false, 15, 10, 15, 10, 1, 1000000000},
      {0.1, true, 15, 10, 15, 10, 1, 1000000000},
      {123.456, false, 50, 6, 38, 6, 1, 123456000},  // the precision field is at most 38
      {3.0, false, 38, 32767, 38, 16, 1, 30000000000000000},
      {3.0, true, 38, 32767, 38, 7, 1, 30000000},
  };
  for (const auto& c : cases) {
    const testing::ColumnDescription column(c.real ? 6 : 7, c.precision, c.scale);
    OdbcNumeric n{};
    std::int64_t indicator = -999;
    const ConversionOutcome o =
        c.real ? convertValue(static_cast<float>(c.x), ORVEX_HOSTTYPE_NUMERIC, &n, sizeof n,
                              indicator, &column)
               : convertValue(c.x, ORVEX_HOSTTYPE_NUMERIC, &n, sizeof n, indicator, &column);
    const std::string id = std::to_string(c.x) + (c.real ? " REAL " : " DOUBLE ") +
                           std::to_string(c.precision) + "," + std::to_string(c.scale);
    ASSERT_EQ(o.result, ORVEX_OK) << id << " " << o.message;  // rounding is not reported
    EXPECT_EQ(indicator, 19) << id;
    EXPECT_EQ(n.precision, c.precisionField) << id;
    EXPECT_EQ(n.scale, c.scaleField) << id;
    EXPECT_EQ(n.sign, c.sign) << id;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, n.val, sizeof low);
    std::memcpy(&high, n.val + 8, sizeof high);
    EXPECT_EQ(low, c.magnitude) << id;
    EXPECT_EQ(high, 0u) << id;
  }
  // A scale that needs more than the 34 digits of the decimal value is an
  // overflow: runtime error 10 with the value as "%G".
  const testing::ColumnDescription wide(7, 38, 20);
  OdbcNumeric n{};
  std::int64_t indicator = -999;
  const ConversionOutcome o =
      convertValue(1e20, ORVEX_HOSTTYPE_NUMERIC, &n, sizeof n, indicator, &wide);
  ASSERT_TRUE(o.failed());
  EXPECT_EQ(*o.failure, ORVEX_OVERFLOW);
  EXPECT_NE(o.message.find("value '1E+20'"), std::string::npos) << o.message;
}

}  // namespace
}  // namespace ORVEX::Conversion
