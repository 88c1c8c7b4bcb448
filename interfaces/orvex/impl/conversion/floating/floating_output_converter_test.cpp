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
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion {
namespace {

using testing::ConversionOutcome;

template <class Column>
ConversionOutcome convertValue(Column v, std::int32_t hostType, void* buffer,
                               std::int64_t bufferLength, std::int64_t& indicator) {
  std::uint8_t wire[sizeof v];
  std::memcpy(wire, &v, sizeof v);
  HostVariable host{buffer, bufferLength, &indicator};
  ConversionOptions options;
  options.hasLengthHeader = false;
  options.columnIndex = 1;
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

}  // namespace
}  // namespace ORVEX::Conversion
