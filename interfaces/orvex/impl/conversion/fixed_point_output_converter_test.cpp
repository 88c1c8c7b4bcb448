// The DECIMAL and fixed-point converters where the reference tables do not
// reach: DECFLOAT targets and their lengths, texts far longer than any
// buffer the tables use, and the scale the helpers refuse.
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

TEST(FixedPointOutput, ARefusedScaleIsAnErrorNotASilentFailure) {
  // A FIXED scale above 38 (above 18 for FIXED8 into numbers) cannot be
  // converted: the caller gets runtime error 33 to report, not a bare
  // ORVEX_NOT_OK without any error.
  const ColumnDescription column(ORVEX_SQLTYPE_FIXED8, 18, 39);
  const auto value = fixed8Wire(5);
  for (const std::int32_t host :
       {ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_INT4, ORVEX_HOSTTYPE_DOUBLE, ORVEX_HOSTTYPE_FLOAT,
        ORVEX_HOSTTYPE_DECFLOAT_INTEL}) {
    SCOPED_TRACE(host);
    GuardedHostBuffer buffer(16);
    HostVariable variable = buffer.variable();
    ConversionOptions options;
    options.valueMetaData = &column;
    const auto outcome = convert(ORVEX_SQLTYPE_FIXED8, {value.data(), 0}, host, variable, options);
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.failure, ORVEX_NOT_OK);
    EXPECT_EQ(outcome.sqlCode, -10427) << outcome.message;
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
