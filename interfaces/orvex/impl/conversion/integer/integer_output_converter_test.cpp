#include <gtest/gtest.h>

#include <charconv>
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
using testing::integerValue;
using testing_support::upperHex;

struct Column {
  std::int32_t typeCode;
  std::size_t size;
  std::int64_t min;
  std::int64_t max;
};

constexpr Column COLUMNS[] = {
    {ORVEX_SQLTYPE_TINYINT, 1, 0, 255},
    {ORVEX_SQLTYPE_SMALLINT, 2, -32768, 32767},
    {ORVEX_SQLTYPE_INT, 4, std::numeric_limits<std::int32_t>::min(),
     std::numeric_limits<std::int32_t>::max()},
    {ORVEX_SQLTYPE_BIGINT, 8, std::numeric_limits<std::int64_t>::min(),
     std::numeric_limits<std::int64_t>::max()},
};

struct HostInteger {
  std::int32_t hostType;
  std::size_t size;
  bool isSigned;
};

constexpr HostInteger HOSTS[] = {
    {ORVEX_HOSTTYPE_UINT1, 1, false}, {ORVEX_HOSTTYPE_INT1, 1, true},
    {ORVEX_HOSTTYPE_UINT2, 2, false}, {ORVEX_HOSTTYPE_INT2, 2, true},
    {ORVEX_HOSTTYPE_UINT4, 4, false}, {ORVEX_HOSTTYPE_INT4, 4, true},
    {ORVEX_HOSTTYPE_UINT8, 8, false}, {ORVEX_HOSTTYPE_INT8, 8, true},
};

bool fits(std::int64_t v, const HostInteger& h) {
  if (!h.isSigned) {
    if (v < 0) return false;
    return h.size == 8 || static_cast<std::uint64_t>(v) < (std::uint64_t{1} << (8 * h.size));
  }
  if (h.size == 8) return true;
  const std::int64_t limit = std::int64_t{1} << (8 * h.size - 1);
  return v >= -limit && v < limit;
}

ConversionOutcome run(const Column& column, std::int64_t v, std::int32_t hostType,
                      GuardedHostBuffer& buffer, ConversionOptions options = {}) {
  const Bytes value = integerValue(v, column.size);
  HostVariable host = buffer.variable();
  return convert(column.typeCode, {value.data(), 0}, hostType, host, options);
}

std::string decimalText(std::int64_t v) {
  char text[24];
  return std::string(text, std::to_chars(text, text + 24, v).ptr);
}

// Every boundary of every host width, from every column type whose range
// holds it: stored in the host's width when it fits, else runtime error 10
// with the value's text, the buffer and the indicator untouched.
TEST(IntegerConverters, RangeChecksAtEveryHostBoundary) {
  const std::int64_t boundaries[] = {0,
                                     1,
                                     -1,
                                     127,
                                     128,
                                     -128,
                                     -129,
                                     255,
                                     256,
                                     32767,
                                     32768,
                                     -32768,
                                     -32769,
                                     65535,
                                     65536,
                                     2147483647,
                                     2147483648,
                                     -2147483648LL,
                                     -2147483649LL,
                                     4294967295LL,
                                     4294967296LL,
                                     std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min()};
  for (const Column& column : COLUMNS) {
    for (const std::int64_t v : boundaries) {
      if (v < column.min || v > column.max) continue;
      for (const HostInteger& h : HOSTS) {
        GuardedHostBuffer buffer(8);
        const ConversionOutcome outcome = run(column, v, h.hostType, buffer);
        const std::string label = std::to_string(column.typeCode) + ": " + decimalText(v) +
                                  " into " + std::to_string(h.hostType);
        EXPECT_TRUE(buffer.guardsIntact()) << label;
        if (fits(v, h)) {
          ASSERT_FALSE(outcome.failed()) << label << ": " << outcome.message;
          EXPECT_EQ(outcome.result, ORVEX_OK) << label;
          EXPECT_EQ(buffer.indicator(), static_cast<std::int64_t>(h.size)) << label;
          std::int64_t stored = 0;
          const auto bytes = buffer.bytes(h.size);
          std::memcpy(&stored, bytes.data(), h.size);
          if (h.isSigned && h.size < 8 && (bytes.back() & 0x80) != 0) {
            stored |= ~((std::int64_t{1} << (8 * h.size)) - 1);  // sign-extend
          }
          EXPECT_EQ(stored, v) << label;
          EXPECT_TRUE(buffer.untouchedFrom(h.size)) << label;
        } else {
          EXPECT_EQ(outcome.failure, ORVEX_OVERFLOW) << label;
          EXPECT_EQ(outcome.sqlCode, -10811) << label;
          EXPECT_NE(outcome.message.find("value '" + decimalText(v) + "'"), std::string::npos)
              << outcome.message;
          EXPECT_TRUE(buffer.untouchedFrom(0)) << label;
          EXPECT_EQ(buffer.indicator(), 0x5A5A5A5A) << label;
        }
      }
    }
  }
}

TEST(IntegerConverters, NullTouchesNothing) {
  for (const Column& column : COLUMNS) {
    for (const std::int32_t host :
         {ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_LE, ORVEX_HOSTTYPE_INT4, ORVEX_HOSTTYPE_NUMERIC,
          ORVEX_HOSTTYPE_DECIMAL, ORVEX_HOSTTYPE_DECFLOAT_IBM}) {
      GuardedHostBuffer buffer(32);
      const Bytes null = testing::nullIntegerValue(column.size);
      HostVariable variable = buffer.variable();
      ConversionOptions options;
      options.terminate = true;
      EXPECT_EQ(convert(column.typeCode, {null.data(), 0}, host, variable, options).result,
                ORVEX_OK);
      EXPECT_EQ(buffer.indicator(), -1);
      EXPECT_TRUE(buffer.untouchedFrom(0));
    }
  }
}

TEST(IntegerConverters, DecimalTextInEveryWidth) {
  const struct {
    const Column& column;
    std::int64_t v;
    std::int32_t hostType;
    std::size_t buffer;
    bool terminate;
    const char* writtenHex;
    std::int64_t indicator;
    std::int64_t result;
  } cases[] = {
      {COLUMNS[2], -123, ORVEX_HOSTTYPE_ASCII, 4, true, "2D313200", 4, ORVEX_DATA_TRUNC},
      {COLUMNS[2], -123, ORVEX_HOSTTYPE_ASCII, 5, true, "2D31323300", 4, ORVEX_OK},
      {COLUMNS[2], -123, ORVEX_HOSTTYPE_ASCII, 4, false, "2D313233", 4, ORVEX_OK},
      {COLUMNS[2], -123, ORVEX_HOSTTYPE_UTF8, 4, false, "2D313233", 4, ORVEX_OK},
      {COLUMNS[2], -123, ORVEX_HOSTTYPE_CESU8, 0, false, "", 4, ORVEX_DATA_TRUNC},
      {COLUMNS[0], 200, ORVEX_HOSTTYPE_ASCII, 4, true, "32303000", 3, ORVEX_OK},
      {COLUMNS[1], -32768, ORVEX_HOSTTYPE_UCS2_BE, 14, true, "002D003300320037003600380000", 12,
       ORVEX_OK},
      {COLUMNS[0], 0, ORVEX_HOSTTYPE_UCS4_LE, 8, true, "3000000000000000", 4, ORVEX_OK},
      {COLUMNS[0], 0, ORVEX_HOSTTYPE_UCS4_BE, 4, false, "00000030", 4, ORVEX_OK},
  };
  for (const auto& c : cases) {
    GuardedHostBuffer buffer(c.buffer);
    ConversionOptions options;
    options.terminate = c.terminate;
    const ConversionOutcome outcome = run(c.column, c.v, c.hostType, buffer, options);
    EXPECT_EQ(outcome.result, c.result) << c.v << " into " << c.hostType;
    const std::size_t written = std::string(c.writtenHex).size() / 2;
    EXPECT_EQ(upperHex(buffer.bytes(written)), c.writtenHex) << c.v << " into " << c.hostType;
    EXPECT_EQ(buffer.indicator(), c.indicator);
    EXPECT_TRUE(buffer.guardsIntact());
  }
  // The smallest BIGINT: 20 characters; into UCS2 (LE) of 42 bytes with the
  // terminator, 40 bytes of text and two zero bytes.
  GuardedHostBuffer buffer(42);
  ConversionOptions options;
  options.terminate = true;
  const ConversionOutcome outcome = run(COLUMNS[3], std::numeric_limits<std::int64_t>::min(),
                                        ORVEX_HOSTTYPE_UCS2_LE, buffer, options);
  EXPECT_EQ(outcome.result, ORVEX_OK);
  EXPECT_EQ(buffer.indicator(), 40);
  const auto bytes = buffer.bytes(42);
  std::string text;
  for (std::size_t i = 0; i < 40; i += 2) text += static_cast<char>(bytes[i]);
  EXPECT_EQ(text, "-9223372036854775808");
  EXPECT_EQ(bytes[40], 0);
  EXPECT_EQ(bytes[41], 0);
}

TEST(IntegerConverters, NumericStructure) {
  const struct {
    const Column& column;
    std::int64_t v;
    std::uint8_t precision;
    std::uint8_t sign;
    std::uint64_t magnitude;
  } cases[] = {
      {COLUMNS[0], 255, 3, 1, 255},
      {COLUMNS[1], -32768, 5, 0, 32768},
      {COLUMNS[2], 0, 10, 1, 0},
      {COLUMNS[3], std::numeric_limits<std::int64_t>::min(), 19, 0, 9223372036854775808ull},
      {COLUMNS[3], -1, 19, 0, 1},
  };
  for (const auto& c : cases) {
    GuardedHostBuffer buffer(19);
    const ConversionOutcome outcome = run(c.column, c.v, ORVEX_HOSTTYPE_NUMERIC, buffer);
    EXPECT_EQ(outcome.result, ORVEX_OK);
    EXPECT_EQ(buffer.indicator(), 19);
    OdbcNumeric n;
    std::memcpy(&n, buffer.bytes(19).data(), 19);
    EXPECT_EQ(n.precision, c.precision);
    EXPECT_EQ(n.scale, 0);
    EXPECT_EQ(n.sign, c.sign);
    std::uint64_t low = 0;
    std::memcpy(&low, n.val, 8);
    EXPECT_EQ(low, c.magnitude);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(n.val[i], 0);
  }
  GuardedHostBuffer small(18);
  EXPECT_EQ(run(COLUMNS[2], 1, ORVEX_HOSTTYPE_NUMERIC, small).sqlCode, -10401);
  EXPECT_TRUE(small.guardsIntact());
}

TEST(IntegerConverters, PackedDecimals) {
  // INT 12345 into DECIMAL(5, 2): 5 digits exceed 3 integer places.
  GuardedHostBuffer buffer(16);
  HostVariable host{buffer.data(), 0x40000502, nullptr};
  const Bytes v = integerValue(12345, 4);
  ConversionOutcome outcome =
      convert(ORVEX_SQLTYPE_INT, {v.data(), 0}, ORVEX_HOSTTYPE_DECIMAL, host, {});
  EXPECT_EQ(outcome.failure, ORVEX_OVERFLOW);
  EXPECT_EQ(outcome.sqlCode, -10811);
  EXPECT_NE(outcome.message.find("'.12345E5', target precision 5, target scale 2"),
            std::string::npos)
      << outcome.message;
  // DECIMAL(7, 2): 12345.00 in 4 bytes.
  std::int64_t indicator = 0;
  host = {buffer.data(), 0x40000702, &indicator};
  outcome = convert(ORVEX_SQLTYPE_INT, {v.data(), 0}, ORVEX_HOSTTYPE_DECIMAL, host, {});
  EXPECT_EQ(outcome.result, ORVEX_OK);
  EXPECT_EQ(upperHex(buffer.bytes(4)), "1234500C");
  EXPECT_EQ(indicator, 4);
  EXPECT_TRUE(buffer.untouchedFrom(4));
  // Zero and negative values.
  const Bytes zero = integerValue(0, 2);
  host = {buffer.data(), 0x40000300, &indicator};
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_SMALLINT, {zero.data(), 0}, ORVEX_HOSTTYPE_DECIMAL, host, {}).result,
      ORVEX_OK);
  EXPECT_EQ(upperHex(buffer.bytes(2)), "000C");
  const Bytes negative = integerValue(-42, 8);
  indicator = 0x40000400;  // by the indicator: P 4, S 0, buffer of 16
  host = {buffer.data(), 16, &indicator};
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_BIGINT, {negative.data(), 0}, ORVEX_HOSTTYPE_DECIMAL, host, {}).result,
      ORVEX_OK);
  EXPECT_EQ(upperHex(buffer.bytes(3)), "00042D");
  EXPECT_EQ(indicator, 3);
  EXPECT_EQ(host.bufferLength, 16);

  // PACKED(8,3) and PACKED(15,3) of BIGINT: the fixed words in the indicator.
  const Bytes big = integerValue(-1234567, 8);
  GuardedHostBuffer eight(8);
  HostVariable packed = eight.variable();
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_BIGINT, {big.data(), 0}, ORVEX_HOSTTYPE_PACKED_8_3, packed, {}).result,
      ORVEX_OK);
  EXPECT_EQ(eight.indicator(), 8);
  EXPECT_EQ(upperHex(eight.bytes(8)), "000001234567000D");
  GuardedHostBuffer fifteen(15);
  packed = fifteen.variableWithoutIndicator();
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_BIGINT, {big.data(), 0}, ORVEX_HOSTTYPE_PACKED_15_3, packed, {}).result,
      ORVEX_OK);
  EXPECT_EQ(upperHex(fifteen.bytes(15)), "00000000000000000001234567000D");
  GuardedHostBuffer six(6);
  packed = six.variable();
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_BIGINT, {big.data(), 0}, ORVEX_HOSTTYPE_PACKED_8_3, packed, {}).sqlCode,
      -10427);
  EXPECT_TRUE(six.guardsIntact());
}

TEST(IntegerConverters, DecimalFloatingPoint) {
  const Bytes v = integerValue(1234567890123456789LL, 8);
  GuardedHostBuffer eight(8);
  HostVariable host = eight.variable();
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_BIGINT, {v.data(), 0}, ORVEX_HOSTTYPE_DECFLOAT_INTEL, host, {}).result,
      ORVEX_OK);
  EXPECT_EQ(eight.indicator(), 8);
  std::uint64_t bid = 0;
  std::memcpy(&bid, eight.bytes(8).data(), 8);
  // 1234567890123457 * 10^3 in BID.
  EXPECT_EQ(bid, (std::uint64_t{398 + 3} << 53) | 1234567890123457ull);

  host = eight.variable();
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_BIGINT, {v.data(), 0}, ORVEX_HOSTTYPE_DECFLOAT_IBM, host, {}).result,
      ORVEX_OK);
  std::uint64_t dpd = 0;
  std::memcpy(&dpd, eight.bytes(8).data(), 8);
  EXPECT_EQ(decFloat64DpdToBid(dpd), bid);

  const Bytes small = integerValue(-7, 4);
  GuardedHostBuffer twenty(20);
  host = twenty.variable();
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_INT, {small.data(), 0}, ORVEX_HOSTTYPE_DECFLOAT_INTEL, host, {}).result,
      ORVEX_OK);
  EXPECT_EQ(twenty.indicator(), 16);
  Decimal128 d;
  std::memcpy(&d, twenty.bytes(16).data(), 16);
  EXPECT_EQ(d, Decimal128::fromInt64(-7));
  EXPECT_TRUE(twenty.untouchedFrom(16));
  host = twenty.variable();
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_INT, {small.data(), 0}, ORVEX_HOSTTYPE_DECFLOAT_IBM, host, {}).result,
      ORVEX_OK);
  std::memcpy(&d, twenty.bytes(16).data(), 16);
  EXPECT_EQ(decFloat128DpdToBid(d), Decimal128::fromInt64(-7));

  for (const std::size_t length : {0u, 7u, 9u, 12u, 15u}) {
    GuardedHostBuffer wrong(length);
    host = wrong.variable();
    const ConversionOutcome outcome =
        convert(ORVEX_SQLTYPE_INT, {small.data(), 0}, ORVEX_HOSTTYPE_DECFLOAT_INTEL, host, {});
    EXPECT_EQ(outcome.sqlCode, -10428);
    EXPECT_EQ(outcome.message, "Unsupported length " + std::to_string(length) +
                                   " of decimal float parameter/column (0)");
    EXPECT_TRUE(wrong.untouchedFrom(0));
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
