// The DECIMAL and fixed-point converters where the reference tables do not
// reach: DECFLOAT targets and their lengths, texts far longer than any
// buffer the tables use, the scale the helpers refuse, and what failures
// leave in the indicator and the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/testing/column_description.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using testing::ColumnDescription;
using testing::convert;
using testing::GuardedHostBuffer;

std::vector<std::uint8_t> decimalWire(const Decimal128& d) {
  std::vector<std::uint8_t> v(16);
  std::memcpy(v.data(), &d, 16);
  return v;
}

std::vector<std::uint8_t> fixed8Wire(std::int64_t v) {
  std::vector<std::uint8_t> out(9, 1);
  std::memcpy(out.data() + 1, &v, 8);
  return out;
}

TEST(FixedPointOutput, DecFloatTargetsTakeEightOrAtLeastSixteenBytes) {
  const Decimal128 d = Decimal128::make(true, 0, 12345, -2);  // -123.45
  const ColumnDescription decimalColumn(ORVEX_SQLTYPE_DECIMAL, 18, 2);
  const ColumnDescription fixedColumn(ORVEX_SQLTYPE_FIXED8, 18, 2);
  const auto decimalValue = decimalWire(d);
  const auto fixedValue = fixed8Wire(-12345);
  for (const bool fixed : {false, true}) {
    for (const std::int32_t host : {ORVEX_HOSTTYPE_DECFLOAT_INTEL, ORVEX_HOSTTYPE_DECFLOAT_IBM}) {
      for (const std::size_t length : {std::size_t{0}, std::size_t{4}, std::size_t{8},
                                       std::size_t{12}, std::size_t{15}, std::size_t{16},
                                       std::size_t{20}}) {
        SCOPED_TRACE(std::to_string(fixed) + " " + std::to_string(host) + " " +
                     std::to_string(length));
        GuardedHostBuffer buffer(length);
        HostVariable variable = buffer.variable();
        ConversionOptions options;
        options.valueMetaData = fixed ? &fixedColumn : &decimalColumn;
        const auto outcome =
            fixed ? convert(ORVEX_SQLTYPE_FIXED8, {fixedValue.data(), 0}, host, variable, options)
                  : convert(ORVEX_SQLTYPE_DECIMAL, {decimalValue.data(), 0}, host, variable,
                            options);
        if (length != 8 && length < 16) {
          ASSERT_TRUE(outcome.failed());
          // The DECIMAL converter names the length (43); the fixed-point
          // converter reports a failed conversion (33).
          EXPECT_EQ(outcome.sqlCode, fixed ? -10427 : -10428) << outcome.message;
          EXPECT_TRUE(buffer.untouchedFrom(0));
          continue;
        }
        ASSERT_FALSE(outcome.failed()) << outcome.message;
        const std::size_t written = length == 8 ? 8 : 16;
        EXPECT_EQ(buffer.indicator(), static_cast<std::int64_t>(written));
        EXPECT_TRUE(buffer.untouchedFrom(written));
        Decimal128 back{};
        if (written == 16) {
          std::memcpy(&back, buffer.data(), 16);
          if (host == ORVEX_HOSTTYPE_DECFLOAT_IBM) back = decFloat128DpdToBid(back);
        } else {
          std::uint64_t bits;
          std::memcpy(&bits, buffer.data(), 8);
          if (host == ORVEX_HOSTTYPE_DECFLOAT_IBM) bits = decFloat64DpdToBid(bits);
          DecimalStatusFlags status = 0;
          back = decFloat64ToDecimal128(bits, status);
        }
        EXPECT_EQ(back, d);
      }
    }
  }
}

TEST(FixedPointOutput, LongTextsAreCutWithoutABufferOfTheirOwn) {
  // 1E6000 in a column of scale 1000 is 6001 integer digits, a point and
  // 1000 zeros: far beyond every stack area, written character by character.
  const Decimal128 big = Decimal128::make(false, 0, 1, 6000);
  const ColumnDescription column(ORVEX_SQLTYPE_DECIMAL, 38, 1000);
  const auto value = decimalWire(big);
  GuardedHostBuffer small(10);
  HostVariable variable = small.variable();
  ConversionOptions options;
  options.valueMetaData = &column;
  options.terminate = true;
  auto outcome = convert(ORVEX_SQLTYPE_DECIMAL, {value.data(), 0}, ORVEX_HOSTTYPE_ASCII, variable,
                         options);
  EXPECT_EQ(outcome.result, ORVEX_DATA_TRUNC);
  EXPECT_EQ(small.indicator(), 6001 + 1 + 1000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.data())), "100000000");
  EXPECT_TRUE(small.untouchedFrom(10));

  GuardedHostBuffer whole(8004);
  variable = whole.variable();
  outcome = convert(ORVEX_SQLTYPE_DECIMAL, {value.data(), 0}, ORVEX_HOSTTYPE_ASCII, variable,
                    options);
  EXPECT_EQ(outcome.result, ORVEX_OK);
  const std::string text(reinterpret_cast<const char*>(whole.data()));
  EXPECT_EQ(text, "1" + std::string(6000, '0') + "." + std::string(1000, '0'));
}

TEST(FixedPointOutput, ARefusedScaleReturnsNotOkWithTheIndicatorAsItsRuleLeavesIt) {
  // A scale the helpers refuse (above 38; above 18 for FIXED8 into numbers)
  // converts nothing. Text targets return ORVEX_NOT_OK without an error text
  // and write nothing, not even the indicator; FIXED8 into an integer,
  // DOUBLE or FLOAT returns it with the host size already in the indicator;
  // a DECFLOAT target with 8 or 16 there. Only FIXED12 and FIXED16 into
  // DOUBLE and FLOAT raise runtime error 33 (the indicator left alone); their
  // integer targets have no limit of their own (0, cut).
  constexpr std::int64_t UNTOUCHED = 0x5A5A5A5A;
  const struct {
    std::uint8_t typeCode;
    std::int32_t scale;
    std::int32_t host;
    std::size_t length;
    std::int64_t result;   // returned, or the raised error's return code
    std::int32_t sqlCode;  // 0: nothing raised
    std::int64_t indicator;
  } cases[] = {
      {ORVEX_SQLTYPE_FIXED8, 39, ORVEX_HOSTTYPE_ASCII, 16, ORVEX_NOT_OK, 0, UNTOUCHED},
      {ORVEX_SQLTYPE_FIXED8, 39, ORVEX_HOSTTYPE_UCS2_LE, 16, ORVEX_NOT_OK, 0, UNTOUCHED},
      // 0.0000000000000000005: text takes scales up to 38
      {ORVEX_SQLTYPE_FIXED8, 19, ORVEX_HOSTTYPE_ASCII, 24, ORVEX_OK, 0, 21},
      {ORVEX_SQLTYPE_FIXED8, 19, ORVEX_HOSTTYPE_INT4, 4, ORVEX_NOT_OK, 0, 4},
      {ORVEX_SQLTYPE_FIXED8, 19, ORVEX_HOSTTYPE_UINT1, 1, ORVEX_NOT_OK, 0, 1},
      {ORVEX_SQLTYPE_FIXED8, 39, ORVEX_HOSTTYPE_INT8, 8, ORVEX_NOT_OK, 0, 8},
      {ORVEX_SQLTYPE_FIXED8, 19, ORVEX_HOSTTYPE_DOUBLE, 8, ORVEX_NOT_OK, 0, 8},
      {ORVEX_SQLTYPE_FIXED8, 19, ORVEX_HOSTTYPE_FLOAT, 4, ORVEX_NOT_OK, 0, 4},
      {ORVEX_SQLTYPE_FIXED8, 39, ORVEX_HOSTTYPE_DECFLOAT_INTEL, 16, ORVEX_NOT_OK, 0, 16},
      {ORVEX_SQLTYPE_FIXED8, 39, ORVEX_HOSTTYPE_DECFLOAT_IBM, 8, ORVEX_NOT_OK, 0, 8},
      {ORVEX_SQLTYPE_FIXED12, 39, ORVEX_HOSTTYPE_ASCII, 16, ORVEX_NOT_OK, 0, UNTOUCHED},
      {ORVEX_SQLTYPE_FIXED12, 39, ORVEX_HOSTTYPE_INT4, 4, ORVEX_DATA_TRUNC, 0, 4},
      {ORVEX_SQLTYPE_FIXED12, 39, ORVEX_HOSTTYPE_DOUBLE, 8, ORVEX_NOT_OK, -10427, UNTOUCHED},
      {ORVEX_SQLTYPE_FIXED12, 39, ORVEX_HOSTTYPE_DECFLOAT_IBM, 16, ORVEX_NOT_OK, 0, 16},
      {ORVEX_SQLTYPE_FIXED16, 39, ORVEX_HOSTTYPE_UCS4_BE, 64, ORVEX_NOT_OK, 0, UNTOUCHED},
      {ORVEX_SQLTYPE_FIXED16, 39, ORVEX_HOSTTYPE_UINT2, 2, ORVEX_DATA_TRUNC, 0, 2},
      {ORVEX_SQLTYPE_FIXED16, 39, ORVEX_HOSTTYPE_FLOAT, 4, ORVEX_NOT_OK, -10427, UNTOUCHED},
      {ORVEX_SQLTYPE_FIXED16, 39, ORVEX_HOSTTYPE_DECFLOAT_INTEL, 8, ORVEX_NOT_OK, 0, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.typeCode) + " s" + std::to_string(c.scale) + " host " +
                 std::to_string(c.host));
    const ColumnDescription column(c.typeCode, 38, c.scale);
    const std::size_t bytes = c.typeCode == ORVEX_SQLTYPE_FIXED8    ? 8
                              : c.typeCode == ORVEX_SQLTYPE_FIXED12 ? 12
                                                                    : 16;
    std::vector<std::uint8_t> value(1 + bytes, 0);
    value[0] = 1;
    value[1] = 5;
    GuardedHostBuffer buffer(c.length);
    HostVariable variable = buffer.variable(UNTOUCHED);
    ConversionOptions options;
    options.valueMetaData = &column;
    const auto outcome = convert(c.typeCode, {value.data(), 0}, c.host, variable, options);
    if (c.sqlCode != 0) {
      ASSERT_TRUE(outcome.failed());
      EXPECT_EQ(*outcome.failure, c.result);
      EXPECT_EQ(outcome.sqlCode, c.sqlCode) << outcome.message;
    } else {
      ASSERT_FALSE(outcome.failed()) << outcome.message;
      EXPECT_EQ(outcome.result, c.result);
    }
    EXPECT_EQ(buffer.indicator(), c.indicator);
    if (c.result == ORVEX_NOT_OK) {
      EXPECT_TRUE(buffer.untouchedFrom(0));
    }
    EXPECT_TRUE(buffer.guardsIntact());
  }
}

TEST(FixedPointOutput, FailuresLeaveTheIndicatorAndBufferAsTheirRuleSays) {
  constexpr std::int64_t UNTOUCHED = 0x5A5A5A5A;
  // FIXED8 into an integer host writes the host size to the indicator
  // before it looks at the range: an overflow leaves it there, and nothing
  // in the buffer. FIXED16 writes it only on success.
  {
    const ColumnDescription fixed8(ORVEX_SQLTYPE_FIXED8, 18, 0);
    const ColumnDescription fixed16(ORVEX_SQLTYPE_FIXED16, 38, 0);
    const auto wide8 = fixed8Wire(70000);
    std::vector<std::uint8_t> wide16(17, 0);
    wide16[0] = 1;
    wide16[1] = 0x70;
    wide16[2] = 0x11;
    wide16[3] = 0x01;  // 70000
    const struct {
      std::uint8_t typeCode;
      std::int32_t host;
      std::size_t size;
      std::int64_t indicator;
    } cases[] = {
        {ORVEX_SQLTYPE_FIXED8, ORVEX_HOSTTYPE_INT2, 2, 2},
        {ORVEX_SQLTYPE_FIXED8, ORVEX_HOSTTYPE_UINT1, 1, 1},
        {ORVEX_SQLTYPE_FIXED8, ORVEX_HOSTTYPE_UINT2, 2, 2},
        {ORVEX_SQLTYPE_FIXED16, ORVEX_HOSTTYPE_INT2, 2, UNTOUCHED},
        {ORVEX_SQLTYPE_FIXED16, ORVEX_HOSTTYPE_UINT1, 1, UNTOUCHED},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.typeCode) + " host " + std::to_string(c.host));
      GuardedHostBuffer buffer(c.size);
      HostVariable variable = buffer.variable(UNTOUCHED);
      ConversionOptions options;
      const bool eight = c.typeCode == ORVEX_SQLTYPE_FIXED8;
      options.valueMetaData = eight ? &fixed8 : &fixed16;
      const auto outcome =
          convert(c.typeCode, {eight ? wide8.data() : wide16.data(), 0}, c.host, variable, options);
      ASSERT_TRUE(outcome.failed());
      EXPECT_EQ(*outcome.failure, ORVEX_OVERFLOW);
      EXPECT_NE(outcome.message.find("value '70000'"), std::string::npos) << outcome.message;
      EXPECT_EQ(buffer.indicator(), c.indicator);
      EXPECT_TRUE(buffer.untouchedFrom(0));
    }
  }
  // FIXED16 into NUMERIC whose scaled magnitude does not fit: ORVEX_OVERFLOW
  // returned without an error text; precision, scale, sign and the
  // indicator are written, the magnitude's bytes are left as they were.
  // 2^127 - 1 asked for at scale 2 (indicator preset 0x40000002) needs
  // 2^127 x 100.
  {
    const ColumnDescription column(ORVEX_SQLTYPE_FIXED16, 38, 0);
    std::vector<std::uint8_t> value(17, 0xFF);
    value[0] = 1;
    value[16] = 0x7F;
    GuardedHostBuffer buffer(19);
    HostVariable variable = buffer.variable(0x40000002);
    ConversionOptions options;
    options.valueMetaData = &column;
    const auto outcome = convert(ORVEX_SQLTYPE_FIXED16, {value.data(), 0}, ORVEX_HOSTTYPE_NUMERIC,
                                 variable, options);
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    EXPECT_EQ(outcome.result, ORVEX_OVERFLOW);
    EXPECT_EQ(buffer.indicator(), 19);
    EXPECT_EQ(buffer.bytes(3), (std::vector<std::uint8_t>{38, 2, 1}));
    EXPECT_TRUE(buffer.untouchedFrom(3));
  }
  // DECIMAL into an 8-byte DECFLOAT: the IBM form writes 8 to the indicator
  // before it looks at the narrowing's result, so the overflow leaves 8
  // there; the Intel form writes it only on success. 1E385 is beyond
  // decimal64 (largest 9.999999999999999E384).
  {
    const ColumnDescription column(ORVEX_SQLTYPE_DECIMAL, 38, 32767);
    const auto value = decimalWire(Decimal128::make(false, 0, 1, 385));
    for (const bool ibm : {true, false}) {
      SCOPED_TRACE(ibm ? "IBM" : "Intel");
      GuardedHostBuffer buffer(8);
      HostVariable variable = buffer.variable(UNTOUCHED);
      ConversionOptions options;
      options.valueMetaData = &column;
      const auto outcome = convert(
          ORVEX_SQLTYPE_DECIMAL, {value.data(), 0},
          ibm ? ORVEX_HOSTTYPE_DECFLOAT_IBM : ORVEX_HOSTTYPE_DECFLOAT_INTEL, variable, options);
      ASSERT_TRUE(outcome.failed());
      EXPECT_EQ(*outcome.failure, ORVEX_OVERFLOW);
      EXPECT_EQ(outcome.sqlCode, -10811) << outcome.message;
      EXPECT_EQ(buffer.indicator(), ibm ? 8 : UNTOUCHED);
      EXPECT_TRUE(buffer.untouchedFrom(0));
    }
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
