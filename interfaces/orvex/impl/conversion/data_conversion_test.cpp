#include "interfaces/orvex/impl/conversion/data_conversion.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/dispatch_matrix.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/conversion/testing/fixed_conversion_settings.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"
#include "interfaces/orvex/impl/conversion/testing/wire_values.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::convert;
using testing::FixedConversionSettings;
using testing::GuardedHostBuffer;

// The matrix as documented, written out independently of the code's rows.
const std::set<std::int32_t> INT_HOSTS = {2,  4,  37, 5,  6,  7,  8,  9,  10, 11, 12,
                                          13, 14, 18, 20, 21, 29, 34, 41, 42, 43};
std::set<std::int32_t> with(std::set<std::int32_t> hosts,
                            std::initializer_list<std::int32_t> more) {
  hosts.insert(more);
  return hosts;
}
const std::set<std::int32_t> BIGINT_HOSTS = with(INT_HOSTS, {30, 31});
const std::set<std::int32_t> CHARACTER_HOSTS = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                15, 16, 17, 18, 20, 21, 29, 34, 37, 41, 42, 43};
const std::set<std::int32_t> BINARY_HOSTS = {1, 2, 4, 37, 20, 21, 41, 42};
const std::set<std::int32_t> DATE_TIME_HOSTS = {2, 4, 37, 15, 16, 17, 20, 21, 41, 42};
const std::set<std::int32_t> DAYDATE_HOSTS = {2,  4,  33, 37, 5,  6,  7,  8,  9, 10,
                                              11, 12, 15, 16, 17, 20, 21, 41, 42};

std::set<std::int32_t> documentedHosts(std::uint32_t code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 28:
      return INT_HOSTS;
    case 4:
    case 5:
    case 76:
    case 81:
    case 82:
      return BIGINT_HOSTS;
    case 6:
    case 7:
      return with(INT_HOSTS, {30});
    case 8:
    case 9:
    case 10:
    case 11:
    case 29:
    case 30:
    case 35:
    case 52:
      return CHARACTER_HOSTS;
    case 12:
    case 13:
    case 33:
    case 74:
    case 75:
      return BINARY_HOSTS;
    case 14:
    case 15:
    case 16:
      return DATE_TIME_HOSTS;
    case 45:
      return {2, 20, 21};
    case 49:
      return {1, 2, 20, 21};
    case 55:
      return {2, 4, 37, 20, 21, 41, 42};
    case 61:
    case 62:
    case 63:
    case 64:
      return DAYDATE_HOSTS;
    default:
      return {};
  }
}

TEST(DispatchMatrix, EveryDocumentedPairAndNoOtherHasAConverter) {
  int accepted = 0;
  for (std::uint32_t code = 0; code < 300; ++code) {
    const std::set<std::int32_t> hosts = documentedHosts(code);
    for (std::int32_t host = -2; host < 50; ++host) {
      const bool listed = hosts.count(host) != 0;
      EXPECT_EQ(findOutputConverter(code, host) != nullptr, listed)
          << "type code " << code << " host type " << host;
      accepted += listed ? 1 : 0;
    }
  }
  EXPECT_EQ(accepted, 3 * 21 + 21 + 5 * 23 + 2 * 22 + 8 * 25 + 5 * 8 + 3 * 10 + 3 + 4 + 7 + 4 * 19);
}

// A NULL of the family (read without length header where none is used) is
// converted without touching the buffer; an unlisted pair raises 69.
TEST(DispatchMatrix, UnlistedPairsRaiseInvalidHostType) {
  const Bytes characterNull = {255};
  const Bytes integerNull(9, 0);
  GuardedHostBuffer buffer(32);
  const struct {
    std::int32_t typeCode;
    std::int32_t hostType;
    std::int32_t sqlCode;  // 0: converted
  } cases[] = {
      {ORVEX_SQLTYPE_TINYINT, ORVEX_HOSTTYPE_PACKED_8_3, -10301},
      {ORVEX_SQLTYPE_BIGINT, ORVEX_HOSTTYPE_PACKED_8_3, 0},
      {ORVEX_SQLTYPE_BRISCSTRUCT, ORVEX_HOSTTYPE_UTF8, -10301},
      {ORVEX_SQLTYPE_BRISCSTRUCT, ORVEX_HOSTTYPE_ASCII, 0},
      {ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII_7BIT, -10301},
      {ORVEX_SQLTYPE_INT, ORVEX_HOSTTYPE_DOUBLE, 0},
      {ORVEX_SQLTYPE_NULL, ORVEX_HOSTTYPE_ASCII, -10301},
      {ORVEX_SQLTYPE_CLOB, ORVEX_HOSTTYPE_ASCII, -10301},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_GUID, -10301},
      {ORVEX_SQLTYPE_NVARCHAR, 100, -10301},
      {83, ORVEX_HOSTTYPE_ASCII, -10301},
      {-1, ORVEX_HOSTTYPE_ASCII, -10301},
  };
  for (const auto& c : cases) {
    const bool integer = c.typeCode >= 1 && c.typeCode <= 4;
    const DatabaseValue value{integer ? integerNull.data() : characterNull.data(), 1};
    HostVariable host = buffer.variable();
    const auto outcome = convert(c.typeCode, value, c.hostType, host, ConversionOptions{});
    EXPECT_EQ(outcome.sqlCode, c.sqlCode) << c.typeCode << " into " << c.hostType;
    if (c.sqlCode == 0) {
      EXPECT_EQ(outcome.result, ORVEX_OK);
      EXPECT_EQ(buffer.indicator(), -1);
    } else {
      EXPECT_EQ(outcome.failure, ORVEX_NOT_OK);
    }
    EXPECT_TRUE(buffer.untouchedFrom(0));
  }
  HostVariable host = buffer.variable();
  EXPECT_EQ(convert(ORVEX_SQLTYPE_NVARCHAR, {characterNull.data(), 1}, 99, host, {}).message,
            "Invalid host type (UNKNOWN) for parameter (0)");
}

TEST(DispatchMatrix, DataFormatVersionRemapsAlphanumDateAndTime) {
  const struct {
    std::uint32_t code;
    std::uint8_t version;
    std::uint32_t read;
  } cases[] = {
      {ORVEX_SQLTYPE_ALPHANUM, 3, ORVEX_SQLTYPE_NVARCHAR},
      {ORVEX_SQLTYPE_ALPHANUM, 1, ORVEX_SQLTYPE_NVARCHAR},
      {ORVEX_SQLTYPE_ALPHANUM, 4, ORVEX_SQLTYPE_ALPHANUM},
      {ORVEX_SQLTYPE_DATE, 3, ORVEX_SQLTYPE_DAYDATE},
      {ORVEX_SQLTYPE_TIME, 8, ORVEX_SQLTYPE_SECONDTIME},
      {ORVEX_SQLTYPE_DATE, 2, ORVEX_SQLTYPE_DATE},
      {ORVEX_SQLTYPE_TIME, 2, ORVEX_SQLTYPE_TIME},
      {ORVEX_SQLTYPE_TIMESTAMP, 2, ORVEX_SQLTYPE_TIMESTAMP},
      {ORVEX_SQLTYPE_TIMESTAMP, 3, ORVEX_SQLTYPE_TIMESTAMP},
      {ORVEX_SQLTYPE_TIMESTAMP, 8, ORVEX_SQLTYPE_TIMESTAMP},
      {ORVEX_SQLTYPE_NVARCHAR, 3, ORVEX_SQLTYPE_NVARCHAR},
  };
  for (const auto& c : cases) {
    const FixedConversionSettings settings(c.version, 0);
    ConversionOptions options;
    options.connectionItem = &settings;
    EXPECT_EQ(remappedTypeCode(c.code, options), c.read) << c.code << " at " << int{c.version};
    EXPECT_EQ(remappedTypeCode(c.code, ConversionOptions{}), c.code);
  }
  // An ALPHANUM value read as NVARCHAR keeps its prefix byte as text.
  const Bytes alphanum = testing::withLengthHeader(
      "\x05"
      "ab");
  GuardedHostBuffer buffer(8);
  for (const std::uint8_t version : {3, 4}) {
    const FixedConversionSettings settings(version, 0);
    ConversionOptions options;
    options.connectionItem = &settings;
    HostVariable host = buffer.variable();
    EXPECT_EQ(
        convert(ORVEX_SQLTYPE_ALPHANUM, {alphanum.data(), 0}, ORVEX_HOSTTYPE_ASCII, host, options)
            .result,
        ORVEX_OK);
    EXPECT_EQ(buffer.text(static_cast<std::size_t>(buffer.indicator())), version == 3
                                                                             ? std::string("\x05"
                                                                                           "ab")
                                                                             : std::string("ab"));
  }
}

TEST(TableConverter, AnswersOnlyTheBusinessSuiteProbe) {
  const Bytes anything = {0};
  for (const std::int32_t hostType :
       {ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UCS2_BE, ORVEX_HOSTTYPE_UCS2_LE}) {
    const FixedConversionSettings businessSuite(4, BUSINESS_SUITE_SQL_MODE);
    const FixedConversionSettings other(4, 0);
    std::int64_t indicator = 77;
    ConversionOptions options;
    options.connectionItem = &businessSuite;
    HostVariable probe{nullptr, 0, &indicator};
    EXPECT_EQ(convert(ORVEX_SQLTYPE_TABLE, {anything.data(), 1}, hostType, probe, options).result,
              ORVEX_OK);
    EXPECT_EQ(indicator, 77);
    char buffer[4];
    HostVariable real{buffer, 4, &indicator};
    EXPECT_EQ(convert(ORVEX_SQLTYPE_TABLE, {anything.data(), 1}, hostType, real, options).sqlCode,
              -10301);
    options.connectionItem = &other;
    EXPECT_EQ(convert(ORVEX_SQLTYPE_TABLE, {anything.data(), 1}, hostType, probe, options).sqlCode,
              -10301);
    options.connectionItem = nullptr;
    EXPECT_EQ(convert(ORVEX_SQLTYPE_TABLE, {anything.data(), 1}, hostType, probe, options).sqlCode,
              -10301);
  }
}

// A column's metadata whose type code the test sets, as the translator
// core does.
class ColumnOfType : public ValueMetaData {
 public:
  void setTypeCode(std::uint8_t code) noexcept { typeCode_ = code; }
};

// The converter a column remembers is the matrix's for its current type
// code and the host type asked, whatever was asked before it; the codes the
// data format version remaps have none remembered (their values take the
// dispatch each).
TEST(PlannedConverter, IsTheMatrixConverterOfTheCurrentTypeCodeAndHostType) {
  const struct {
    std::uint8_t code;
    std::int32_t host;
    bool versionChooses;
  } asks[] = {
      {ORVEX_SQLTYPE_INT, ORVEX_HOSTTYPE_INT4, false},
      {ORVEX_SQLTYPE_INT, ORVEX_HOSTTYPE_INT8, false},
      {ORVEX_SQLTYPE_INT, ORVEX_HOSTTYPE_INT4, false},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_INT4, false},  // same host type, new code
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8, false},
      {ORVEX_SQLTYPE_VARBINARY, ORVEX_HOSTTYPE_UTF8, false},
      {ORVEX_SQLTYPE_VARBINARY, ORVEX_HOSTTYPE_INT4, false},  // no such pair: none
      {ORVEX_SQLTYPE_VARBINARY, ORVEX_HOSTTYPE_BINARY, false},
      {ORVEX_SQLTYPE_DATE, ORVEX_HOSTTYPE_ASCII, true},
      {ORVEX_SQLTYPE_TIMESTAMP, ORVEX_HOSTTYPE_ASCII, false},
      {ORVEX_SQLTYPE_TIME, ORVEX_HOSTTYPE_ASCII, true},
      {ORVEX_SQLTYPE_ALPHANUM, ORVEX_HOSTTYPE_ASCII, true},
      {ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_ASCII, false},
      {ORVEX_SQLTYPE_BIGINT, ORVEX_HOSTTYPE_DOUBLE, false},
  };
  ColumnOfType column;
  for (const auto& ask : asks) {
    column.setTypeCode(ask.code);
    const OutputConverter expected =
        ask.versionChooses ? nullptr : findOutputConverter(ask.code, ask.host);
    EXPECT_EQ(column.plannedConverter(ask.host), expected)
        << "type code " << int{ask.code} << " host type " << ask.host;
    EXPECT_EQ(column.plannedConverter(ask.host), expected) << "asked again";
  }
  // The matrix has a converter for most asks: the table tells them apart.
  column.setTypeCode(ORVEX_SQLTYPE_INT);
  EXPECT_NE(column.plannedConverter(ORVEX_HOSTTYPE_INT4),
            column.plannedConverter(ORVEX_HOSTTYPE_INT8));
}

}  // namespace
}  // namespace ORVEX::Conversion
