// Character values into numbers, decimals, dates and times.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"
#include "interfaces/orvex/impl/conversion/testing/wire_values.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "interfaces/orvex/sql_type.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::ConversionOutcome;
using testing::convert;
using testing::GuardedHostBuffer;
using testing::withLengthHeader;
using testing_support::upperHex;

constexpr std::int32_t INVALID = -10802;   // runtime error 12
constexpr std::int32_t OVERFLOW = -10811;  // runtime errors 10 and 11

ConversionOutcome fromText(const std::string& text, std::int32_t hostType,
                           GuardedHostBuffer& buffer, std::int64_t bufferLength = -1,
                           std::int64_t* indicator = nullptr) {
  const Bytes value = withLengthHeader(text);
  HostVariable host = buffer.variable();
  if (bufferLength >= 0) host.bufferLength = bufferLength;
  if (indicator != nullptr) host.lengthIndicator = indicator;
  return convert(ORVEX_SQLTYPE_NVARCHAR, {value.data(), 0}, hostType, host, ConversionOptions{});
}

template <class T>
T stored(const GuardedHostBuffer& buffer) {
  T v;
  std::memcpy(&v, buffer.bytes(sizeof v).data(), sizeof v);
  return v;
}

struct IntegerText {
  const char* text;
  std::int32_t hostType;
  std::int64_t value;    // when converted
  std::int32_t sqlCode;  // 0: converted
};

TEST(StringNumbers, IntegersWithTheirParsersAndRangeChecks) {
  const IntegerText cases[] = {
      {" 42 ", ORVEX_HOSTTYPE_INT2, 42, 0},
      {"\t\n42\r\v\f", ORVEX_HOSTTYPE_INT2, 42, 0},
      {"", ORVEX_HOSTTYPE_INT2, 0, 0},
      {"   ", ORVEX_HOSTTYPE_INT8, 0, 0},
      {"4 2", ORVEX_HOSTTYPE_INT2, 0, INVALID},
      {"70000", ORVEX_HOSTTYPE_INT2, 0, OVERFLOW},
      {"-32768", ORVEX_HOSTTYPE_INT2, -32768, 0},
      {"-32769", ORVEX_HOSTTYPE_INT2, 0, OVERFLOW},
      {"+7", ORVEX_HOSTTYPE_INT1, 7, 0},
      {"-128", ORVEX_HOSTTYPE_INT1, -128, 0},
      {"128", ORVEX_HOSTTYPE_INT1, 0, OVERFLOW},
      {"255", ORVEX_HOSTTYPE_UINT1, 255, 0},
      {"-1", ORVEX_HOSTTYPE_UINT1, 0, OVERFLOW},
      {"300x", ORVEX_HOSTTYPE_UINT1, 0, OVERFLOW},  // the range before the trailing text
      {"30x", ORVEX_HOSTTYPE_UINT1, 0, INVALID},
      {"x", ORVEX_HOSTTYPE_UINT1, 0, INVALID},
      {"-", ORVEX_HOSTTYPE_INT4, 0, INVALID},
      {"65535", ORVEX_HOSTTYPE_UINT2, 65535, 0},
      {"65536", ORVEX_HOSTTYPE_UINT2, 0, OVERFLOW},
      {"2147483647", ORVEX_HOSTTYPE_INT4, 2147483647, 0},
      {"-2147483648", ORVEX_HOSTTYPE_INT4, -2147483648LL, 0},
      {"2147483648", ORVEX_HOSTTYPE_INT4, 0, OVERFLOW},
      {"99999999999999999999", ORVEX_HOSTTYPE_INT2, 0, OVERFLOW},  // the parser's range
      {"4294967295", ORVEX_HOSTTYPE_UINT4, 4294967295LL, 0},
      {"4294967296", ORVEX_HOSTTYPE_UINT4, 0, OVERFLOW},
      {"-0", ORVEX_HOSTTYPE_UINT4, 0, OVERFLOW},
      {"-0", ORVEX_HOSTTYPE_INT4, 0, 0},
      {"+4294967295", ORVEX_HOSTTYPE_UINT4, 4294967295LL, 0},
      {"18446744073709551615", ORVEX_HOSTTYPE_UINT8, -1, 0},
      {"18446744073709551616", ORVEX_HOSTTYPE_UINT8, 0, OVERFLOW},
      {"-1", ORVEX_HOSTTYPE_UINT8, 0, OVERFLOW},
      {"9223372036854775807", ORVEX_HOSTTYPE_INT8, std::numeric_limits<std::int64_t>::max(), 0},
      {"-9223372036854775808", ORVEX_HOSTTYPE_INT8, std::numeric_limits<std::int64_t>::min(), 0},
      {"9223372036854775808", ORVEX_HOSTTYPE_INT8, 0, OVERFLOW},
      {"12.5", ORVEX_HOSTTYPE_INT8, 0, INVALID},
      {"1e3", ORVEX_HOSTTYPE_INT4, 0, INVALID},
  };
  const auto width = [](std::int32_t host) -> std::size_t {
    return host <= 6 ? 1 : host <= 8 ? 2 : host <= 10 ? 4 : 8;
  };
  for (const IntegerText& c : cases) {
    GuardedHostBuffer buffer(8);
    const ConversionOutcome outcome = fromText(c.text, c.hostType, buffer);
    EXPECT_EQ(outcome.sqlCode, c.sqlCode) << "[" << c.text << "] " << outcome.message;
    EXPECT_TRUE(buffer.guardsIntact());
    if (c.sqlCode == OVERFLOW) {
      EXPECT_EQ(outcome.failure, ORVEX_OVERFLOW);
      EXPECT_NE(outcome.message.find("value '" + std::string(c.text) + "'"), std::string::npos)
          << outcome.message;
    }
    if (c.sqlCode != 0) continue;
    const std::size_t n = width(c.hostType);
    EXPECT_EQ(buffer.indicator(), static_cast<std::int64_t>(n));
    std::int64_t v = 0;
    std::memcpy(&v, buffer.bytes(n).data(), n);
    if (n < 8 && (c.hostType % 2 == 0) && (buffer.bytes(n).back() & 0x80) != 0) {
      v |= ~((std::int64_t{1} << (8 * n)) - 1);
    }
    EXPECT_EQ(v, c.value) << c.text;
  }
  GuardedHostBuffer buffer(8);
  EXPECT_EQ(fromText(std::string(63, '1'), ORVEX_HOSTTYPE_INT8, buffer).sqlCode, OVERFLOW);
  EXPECT_EQ(fromText(std::string(64, '1'), ORVEX_HOSTTYPE_INT8, buffer).sqlCode, INVALID);
  EXPECT_EQ(fromText(" " + std::string(63, '1') + " ", ORVEX_HOSTTYPE_INT8, buffer).sqlCode,
            OVERFLOW);
  EXPECT_EQ(fromText(std::string("1\0", 2), ORVEX_HOSTTYPE_INT8, buffer).sqlCode, INVALID);
  EXPECT_EQ(fromText("1", ORVEX_HOSTTYPE_INT8, buffer, 4).sqlCode, -10401);
}

TEST(StringNumbers, DoubleAndFloat) {
  const struct {
    const char* text;
    double value;
    std::int32_t sqlCode;
  } doubles[] = {
      {"0.1", 0.1, 0},
      {"-2.5e-3", -2.5e-3, 0},
      {".5", 0.5, 0},
      {"5.", 5.0, 0},
      {"+1E+2", 100.0, 0},
      {"", 0.0, 0},
      {"1.7976931348623157e308", 1.7976931348623157e308, 0},
      {"4.9406564584124654e-324", 4.9406564584124654e-324, 0},
      {"1e-400", 0.0, 0},
      {"2.4703282292062328e-324", 4.9406564584124654e-324, 0},  // rounds up to the smallest
      {"1e400", 0, OVERFLOW},
      {"-1e400", 0, OVERFLOW},
      {"1.8e308", 0, OVERFLOW},
      {"1e", 0, INVALID},
      {"1e+", 0, INVALID},
      {"inf", 0, INVALID},
      {"nan", 0, INVALID},
      {"0x10", 0, INVALID},
      {"1.2.3", 0, INVALID},
      {".", 0, INVALID},
      {"1,5", 0, INVALID},
      {"- 1", 0, INVALID},
  };
  for (const auto& c : doubles) {
    GuardedHostBuffer buffer(8);
    const ConversionOutcome outcome = fromText(c.text, ORVEX_HOSTTYPE_DOUBLE, buffer);
    EXPECT_EQ(outcome.sqlCode, c.sqlCode) << c.text << ": " << outcome.message;
    if (c.sqlCode == 0) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(stored<double>(buffer)),
                std::bit_cast<std::uint64_t>(c.value))
          << c.text;
      EXPECT_EQ(buffer.indicator(), 8);
    }
  }
  const struct {
    const char* text;
    float value;
    std::int32_t sqlCode;
    bool hasText;
  } floats[] = {
      {"0.1", 0.1f, 0, false},
      {"3.4028234663852886e38", std::numeric_limits<float>::max(), 0, false},
      {"3.4028235e38", 0, OVERFLOW, false},
      {"1e39", 0, OVERFLOW, false},
      {"-1e39", 0, OVERFLOW, false},
      {"1e400", 0, OVERFLOW, true},  // the double parser's own range error names the text
      {"1e-50", 0.0f, 0, false},
      {"1e-40", 1e-40f, 0, false},
      {"", 0.0f, 0, false},
      {"x", 0, INVALID, false},
  };
  for (const auto& c : floats) {
    GuardedHostBuffer buffer(4);
    const ConversionOutcome outcome = fromText(c.text, ORVEX_HOSTTYPE_FLOAT, buffer);
    EXPECT_EQ(outcome.sqlCode, c.sqlCode) << c.text << ": " << outcome.message;
    if (c.sqlCode == OVERFLOW) {
      EXPECT_NE(outcome.message.find(c.hasText ? "value '1e400'" : "value 'unknown'"),
                std::string::npos)
          << outcome.message;
    }
    if (c.sqlCode == 0) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(stored<float>(buffer)),
                std::bit_cast<std::uint32_t>(c.value))
          << c.text;
      EXPECT_EQ(buffer.indicator(), 4);
    }
    EXPECT_TRUE(buffer.guardsIntact());
  }
}

TEST(StringNumbers, NumericStructure) {
  GuardedHostBuffer buffer(19);
  ASSERT_EQ(fromText(" -1.50 ", ORVEX_HOSTTYPE_NUMERIC, buffer).result, ORVEX_OK);
  EXPECT_EQ(buffer.indicator(), 19);
  auto n = stored<OdbcNumeric>(buffer);
  EXPECT_EQ(n.precision, 38);
  EXPECT_EQ(n.scale, 1);
  EXPECT_EQ(n.sign, 0);
  EXPECT_EQ(n.val[0], 15);
  ASSERT_EQ(fromText("", ORVEX_HOSTTYPE_NUMERIC, buffer).result, ORVEX_OK);
  n = stored<OdbcNumeric>(buffer);
  EXPECT_EQ(n.precision, 38);
  EXPECT_EQ(n.scale, 0);
  EXPECT_EQ(n.sign, 1);
  EXPECT_EQ(n.val[0], 0);
  EXPECT_EQ(fromText(std::string(39, '9'), ORVEX_HOSTTYPE_NUMERIC, buffer).sqlCode, OVERFLOW);
  EXPECT_EQ(fromText("1e5", ORVEX_HOSTTYPE_NUMERIC, buffer).sqlCode, INVALID);
  EXPECT_EQ(fromText("12a", ORVEX_HOSTTYPE_NUMERIC, buffer).sqlCode, INVALID);
}

TEST(StringNumbers, DecimalFloatingPoint) {
  GuardedHostBuffer buffer(20);
  std::int64_t indicator = 0;
  ASSERT_EQ(fromText("-7.50", ORVEX_HOSTTYPE_DECFLOAT_IBM, buffer, 8, &indicator).result, ORVEX_OK);
  EXPECT_EQ(indicator, 8);
  EXPECT_EQ(stored<std::uint64_t>(buffer), decFloat64BidToDpd(0xB1A000000000004Bull));  // -75E-1
  ASSERT_EQ(fromText("-7.50", ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 8, &indicator).result,
            ORVEX_OK);
  EXPECT_EQ(stored<std::uint64_t>(buffer), 0xB1A000000000004Bull);
  ASSERT_EQ(fromText("1.5E-3", ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 20, &indicator).result,
            ORVEX_OK);
  EXPECT_EQ(indicator, 16);
  Decimal128 expected{};
  ASSERT_EQ(Decimal128::fromString(expected, "1.5E-3"), ORVEX_OK);
  EXPECT_EQ(stored<Decimal128>(buffer), expected);
  EXPECT_TRUE(buffer.untouchedFrom(16));
  ASSERT_EQ(fromText("1.5E-3", ORVEX_HOSTTYPE_DECFLOAT_IBM, buffer, 16, &indicator).result,
            ORVEX_OK);
  EXPECT_EQ(decFloat128DpdToBid(stored<Decimal128>(buffer)), expected);

  const ConversionOutcome length12 =
      fromText("1", ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 12, &indicator);
  EXPECT_EQ(length12.message, "Unsupported length 12 of decimal float parameter/column (0)");
  EXPECT_EQ(fromText("", ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 16, &indicator).sqlCode, INVALID);
  EXPECT_EQ(fromText("1x", ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 16, &indicator).sqlCode, INVALID);
  const ConversionOutcome digits35 =
      fromText(std::string(35, '1'), ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 16, &indicator);
  EXPECT_EQ(digits35.sqlCode, OVERFLOW);
  EXPECT_NE(digits35.message.find("value '111"), std::string::npos);
  const ConversionOutcome too64 =
      fromText("1E400", ORVEX_HOSTTYPE_DECFLOAT_INTEL, buffer, 8, &indicator);
  EXPECT_EQ(too64.sqlCode, OVERFLOW);
  EXPECT_NE(too64.message.find("value 'unknown'"), std::string::npos);
  EXPECT_TRUE(buffer.guardsIntact());
}

TEST(StringNumbers, PackedDecimal) {
  const struct {
    const char* text;
    std::int64_t word;
    const char* packed;
    std::int64_t result;  // or an SQL code
  } cases[] = {
      {"12.5", 0x40000501, "00125C", ORVEX_OK},
      {"12.55", 0x40000501, "00125C", ORVEX_DATA_TRUNC},
      {"12.50", 0x40000501, "00125C", ORVEX_DATA_TRUNC},
      {"-0012.5", 0x40000501, "00125D", ORVEX_OK},
      {"+.5", 0x40000501, "00005C", ORVEX_OK},
      {"0.05", 0x40000502, "00005C", ORVEX_OK},
      {"1.25E1", 0x40000501, "00125C", ORVEX_OK},
      {"125e-1", 0x40000501, "00125C", ORVEX_OK},
      {"", 0x40000501, "00000C", ORVEX_OK},
      {"0.000", 0x40000501, "00000C", ORVEX_OK},
      {"9999", 0x40000501, "99990C", ORVEX_OK},
      {"10000", 0x40000501, "", OVERFLOW},
      {"1E99999999999", 0x40000501, "", OVERFLOW},
      {"1E-99999999999", 0x40000501, "00000C", ORVEX_DATA_TRUNC},
      {"1.2.3", 0x40000501, "", INVALID},
      {"1E2E3", 0x40000501, "", INVALID},
      {"1E2.3", 0x40000501, "", INVALID},
      {"1-2", 0x40000501, "", INVALID},
      {"1E", 0x40000501, "", INVALID},
      {"1 2", 0x40000501, "", INVALID},
  };
  for (const auto& c : cases) {
    GuardedHostBuffer buffer(3);
    const Bytes value = withLengthHeader(c.text);
    HostVariable host{buffer.data(), c.word, nullptr};
    const ConversionOutcome outcome =
        convert(ORVEX_SQLTYPE_NVARCHAR, {value.data(), 0}, ORVEX_HOSTTYPE_DECIMAL, host, {});
    EXPECT_TRUE(buffer.guardsIntact()) << c.text;
    if (c.result < 0) {
      EXPECT_EQ(outcome.sqlCode, c.result) << c.text << ": " << outcome.message;
      continue;
    }
    ASSERT_FALSE(outcome.failed()) << c.text << ": " << outcome.message;
    EXPECT_EQ(outcome.result, c.result) << c.text;
    EXPECT_EQ(upperHex(buffer.bytes(3)), c.packed) << c.text;
  }
  // The DECIMAL text field holds 512 characters.
  GuardedHostBuffer buffer(3);
  EXPECT_EQ(fromText(std::string(513, '0'), ORVEX_HOSTTYPE_DECIMAL, buffer, 0x40000501).sqlCode,
            INVALID);
  EXPECT_EQ(fromText(std::string(512, '0'), ORVEX_HOSTTYPE_DECIMAL, buffer, 0x40000501).result,
            ORVEX_OK);
  EXPECT_EQ(fromText("1", ORVEX_HOSTTYPE_DECIMAL, buffer, 3).sqlCode, -10416);
}

struct DateText {
  const char* text;
  std::int32_t hostType;
  std::int32_t sqlCode;
  OdbcTimestamp expected;
};

TEST(StringDates, DatesTimesAndTimestamps) {
  constexpr std::int32_t DATE = ORVEX_HOSTTYPE_DATE;
  constexpr std::int32_t TIME = ORVEX_HOSTTYPE_TIME;
  constexpr std::int32_t TIMESTAMP = ORVEX_HOSTTYPE_TIMESTAMP;
  constexpr std::int32_t BAD_DATE = -10411, BAD_TIME = -10412, BAD_TIMESTAMP = -10413;
  const DateText cases[] = {
      {"2020-02-29", DATE, 0, {2020, 2, 29, 0, 0, 0, 0}},
      {" 2020-2-3xyz ", DATE, 0, {2020, 2, 3, 0, 0, 0, 0}},
      {"2020- 2- 3", DATE, 0, {2020, 2, 3, 0, 0, 0, 0}},
      {"2019-02-29", DATE, BAD_DATE, {}},
      {"1900-02-29", DATE, BAD_DATE, {}},
      {"2020-13-01", DATE, BAD_DATE, {}},
      {"-020-01-01", DATE, BAD_DATE, {}},
      {"2020-01", DATE, BAD_DATE, {}},
      {"20200101", DATE, BAD_DATE, {}},
      {"", DATE, BAD_DATE, {}},
      {"24:00:00", TIME, 0, {0, 0, 0, 24, 0, 0, 0}},
      {"23:59:60", TIME, 0, {0, 0, 0, 23, 59, 60, 0}},
      {"8:5:3 tail", TIME, 0, {0, 0, 0, 8, 5, 3, 0}},
      {"24:00:01", TIME, BAD_TIME, {}},
      {"12:60:00", TIME, BAD_TIME, {}},
      {"-1:00:00", TIME, BAD_TIME, {}},
      {"12:00", TIME, BAD_TIME, {}},
      {"2020-01-01 10:00:00.5", TIMESTAMP, 0, {2020, 1, 1, 10, 0, 0, 500000000}},
      {"2020-01-01 10:00:00.123456789", TIMESTAMP, 0, {2020, 1, 1, 10, 0, 0, 123456789}},
      {"2020-01-01 10:00:00", TIMESTAMP, 0, {2020, 1, 1, 10, 0, 0, 0}},
      {"2020-01-0110:00:00", TIMESTAMP, 0, {2020, 1, 1, 10, 0, 0, 0}},
      {"2020-01-01 \t 10:00:00", TIMESTAMP, 0, {2020, 1, 1, 10, 0, 0, 0}},
      {"2020-12-31 23:59:60", TIMESTAMP, 0, {2020, 12, 31, 23, 59, 60, 0}},
      {"2020-01-01 24:00:00", TIMESTAMP, BAD_TIMESTAMP, {}},
      {"2020-01-01 10:00:00.", TIMESTAMP, BAD_TIMESTAMP, {}},
      {"2020-01-01 10:00:00.5x", TIMESTAMP, BAD_TIMESTAMP, {}},
      {"2020-01-01 10:00:00.-5", TIMESTAMP, BAD_TIMESTAMP, {}},
      {"2020-01-01 10:00:00.0000000005", TIMESTAMP, BAD_TIMESTAMP, {}},  // ten characters
      {"2020-01-01", TIMESTAMP, BAD_TIMESTAMP, {}},
      {"2020-02-30 10:00:00", TIMESTAMP, BAD_TIMESTAMP, {}},
  };
  for (const DateText& c : cases) {
    GuardedHostBuffer buffer(16);
    const ConversionOutcome outcome = fromText(c.text, c.hostType, buffer);
    EXPECT_EQ(outcome.sqlCode, c.sqlCode) << c.text << ": " << outcome.message;
    EXPECT_TRUE(buffer.guardsIntact());
    if (c.sqlCode != 0) {
      EXPECT_EQ(outcome.message.find("parameter/column (0)") != std::string::npos, true);
      continue;
    }
    if (c.hostType == DATE) {
      const auto d = stored<OdbcDate>(buffer);
      EXPECT_EQ(d.year, c.expected.year);
      EXPECT_EQ(d.month, c.expected.month);
      EXPECT_EQ(d.day, c.expected.day);
      EXPECT_EQ(buffer.indicator(), 6);
      EXPECT_TRUE(buffer.untouchedFrom(6));
    } else if (c.hostType == TIME) {
      const auto t = stored<OdbcTime>(buffer);
      EXPECT_EQ(t.hour, c.expected.hour);
      EXPECT_EQ(t.minute, c.expected.minute);
      EXPECT_EQ(t.second, c.expected.second);
      EXPECT_EQ(buffer.indicator(), 6);
    } else {
      const auto t = stored<OdbcTimestamp>(buffer);
      EXPECT_EQ(t.year, c.expected.year) << c.text;
      EXPECT_EQ(t.month, c.expected.month);
      EXPECT_EQ(t.day, c.expected.day);
      EXPECT_EQ(t.hour, c.expected.hour);
      EXPECT_EQ(t.minute, c.expected.minute);
      EXPECT_EQ(t.second, c.expected.second);
      EXPECT_EQ(t.fraction, c.expected.fraction) << c.text;
      EXPECT_EQ(buffer.indicator(), 16);
    }
  }
  GuardedHostBuffer buffer(16);
  EXPECT_EQ(fromText(std::string(64, ' ') + "2020-01-01" + std::string(64, ' '),
                     ORVEX_HOSTTYPE_DATE, buffer)
                .result,
            ORVEX_OK);
  EXPECT_EQ(fromText("2020-01-01" + std::string(54, 'x'), ORVEX_HOSTTYPE_DATE, buffer).sqlCode,
            BAD_DATE);
  EXPECT_EQ(fromText("2020-01-01", ORVEX_HOSTTYPE_DATE, buffer, 5).sqlCode, -10401);
}

}  // namespace
}  // namespace ORVEX::Conversion
