#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"
#include "interfaces/orvex/impl/conversion/testing/wire_values.h"
#include "interfaces/orvex/sql_type.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::convert;
using testing::GuardedHostBuffer;
using testing::withLengthHeader;
using testing_support::unhex;
using testing_support::upperHex;

struct BinaryCase {
  std::int32_t typeCode;
  const char* valueHex;
  std::int32_t hostType;
  std::size_t buffer;
  bool terminate;
  bool chop;
  std::int64_t start;
  const char* writtenHex;  // the buffer's first bytes afterwards ("" : nothing written)
  std::int64_t indicator;
  std::int64_t result;
};

TEST(BinaryConverters, BytesAndHexadecimalTexts) {
  constexpr auto VARBINARY = ORVEX_SQLTYPE_VARBINARY;
  constexpr auto TRUNC = ORVEX_DATA_TRUNC;
  const BinaryCase cases[] = {
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_BINARY, 4, true, false, 0, "01AB", 2, ORVEX_OK},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_BINARY, 1, false, false, 0, "01", 2, TRUNC},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_ASCII, 8, false, false, 0, "30314142", 4, ORVEX_OK},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_UTF8, 8, true, false, 0, "3031414200", 4, ORVEX_OK},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_CESU8, 8, false, false, 0, "30314142", 4, ORVEX_OK},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_UCS2_LE, 8, false, false, 0, "3000310041004200", 8,
       ORVEX_OK},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_UCS2_BE, 8, false, false, 0, "0030003100410042", 8,
       ORVEX_OK},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_UCS4_BE, 16, false, false, 0,
       "00000030000000310000004100000042", 16, ORVEX_OK},
      {VARBINARY, "01AB", ORVEX_HOSTTYPE_UCS4_LE, 16, false, false, 0,
       "30000000310000004100000042000000", 16, ORVEX_OK},
      // A 3-byte value into a 5-byte buffer: whole bytes only.
      {VARBINARY, "A1B2C3", ORVEX_HOSTTYPE_ASCII, 5, true, false, 0, "4131423200", 6, TRUNC},
      {VARBINARY, "A1B2C3", ORVEX_HOSTTYPE_ASCII, 5, false, false, 0, "41314232", 6, TRUNC},
      {VARBINARY, "A1B2C3", ORVEX_HOSTTYPE_UCS2_LE, 5, true, false, 0, "0000", 12, TRUNC},
      // Start offsets count bytes.
      {VARBINARY, "A1B2C3", ORVEX_HOSTTYPE_BINARY, 4, false, false, 2, "B2C3", 2, ORVEX_OK},
      {VARBINARY, "A1B2C3", ORVEX_HOSTTYPE_BINARY, 4, false, false, 4, "", 0, ORVEX_OK},
      {VARBINARY, "A1B2C3", ORVEX_HOSTTYPE_BINARY, 4, false, false, 5, "", 0x5A5A5A5A,
       ORVEX_NO_DATA_FOUND},
      {VARBINARY, "A1B2C3", ORVEX_HOSTTYPE_ASCII, 4, false, false, 3, "4333", 2, ORVEX_OK},
      // Trailing blanks of binary data are chopped too.
      {VARBINARY, "412020", ORVEX_HOSTTYPE_BINARY, 4, false, true, 0, "41", 1, ORVEX_OK},
      {VARBINARY, "412020", ORVEX_HOSTTYPE_ASCII, 4, false, true, 0, "3431", 2, ORVEX_OK},
      // Every binary type code.
      {ORVEX_SQLTYPE_BINARY, "FF00", ORVEX_HOSTTYPE_ASCII, 4, false, false, 0, "46463030", 4,
       ORVEX_OK},
      {ORVEX_SQLTYPE_BSTRING, "0F", ORVEX_HOSTTYPE_ASCII, 4, false, false, 0, "3046", 2, ORVEX_OK},
      {ORVEX_SQLTYPE_ST_GEOMETRY, "0F", ORVEX_HOSTTYPE_BINARY, 4, false, false, 0, "0F", 1,
       ORVEX_OK},
      {ORVEX_SQLTYPE_ST_POINT, "0F", ORVEX_HOSTTYPE_UCS4_LE, 16, true, false, 0,
       "300000004600000000000000", 8, ORVEX_OK},
      // BRISCSTRUCT into UCS-2 copies its bytes unchanged, without terminator.
      {ORVEX_SQLTYPE_BRISCSTRUCT, "0102", ORVEX_HOSTTYPE_UCS2_LE, 4, true, false, 0, "0102", 2,
       ORVEX_OK},
      {ORVEX_SQLTYPE_BRISCSTRUCT, "0102", ORVEX_HOSTTYPE_UCS2_BE, 4, true, false, 0, "0102", 2,
       ORVEX_OK},
      {ORVEX_SQLTYPE_BRISCSTRUCT, "0102", ORVEX_HOSTTYPE_ASCII, 5, true, false, 0, "3031303200", 4,
       ORVEX_OK},
      {ORVEX_SQLTYPE_BRISCSTRUCT, "0102", ORVEX_HOSTTYPE_BINARY, 5, true, false, 0, "0102", 2,
       ORVEX_OK},
  };
  for (const BinaryCase& c : cases) {
    const Bytes data = unhex(c.valueHex);
    const Bytes value = withLengthHeader(std::string(data.begin(), data.end()));
    GuardedHostBuffer buffer(c.buffer);
    HostVariable host = buffer.variable();
    ConversionOptions options;
    options.terminate = c.terminate;
    options.chopBlanks = c.chop;
    options.startPosition = c.start;
    const auto outcome = convert(c.typeCode, {value.data(), 0}, c.hostType, host, options);
    const std::string label = std::string(c.valueHex) + " into " + std::to_string(c.hostType) +
                              " buffer " + std::to_string(c.buffer);
    ASSERT_FALSE(outcome.failed()) << label << ": " << outcome.message;
    EXPECT_EQ(outcome.result, c.result) << label;
    const std::size_t written = std::string(c.writtenHex).size() / 2;
    EXPECT_EQ(upperHex(buffer.bytes(written)), c.writtenHex) << label;
    EXPECT_TRUE(buffer.untouchedFrom(written)) << label;
    EXPECT_TRUE(buffer.guardsIntact()) << label;
    EXPECT_EQ(buffer.indicator(), c.indicator) << label;
  }
}

TEST(BinaryConverters, NullAndHeaderlessValues) {
  for (const std::int32_t host : {ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_ASCII,
                                  ORVEX_HOSTTYPE_UCS2_LE, ORVEX_HOSTTYPE_UCS4_BE}) {
    GuardedHostBuffer buffer(8);
    HostVariable variable = buffer.variable();
    ConversionOptions options;
    options.terminate = true;
    const Bytes null = {255};
    EXPECT_EQ(convert(ORVEX_SQLTYPE_VARBINARY, {null.data(), 0}, host, variable, options).result,
              ORVEX_OK);
    EXPECT_EQ(buffer.indicator(), -1);
    EXPECT_TRUE(buffer.untouchedFrom(0));
    // Without header a first byte 255 is NULL as well.
    options.hasLengthHeader = false;
    const Bytes raw = {255, 1, 2};
    variable = buffer.variable();
    EXPECT_EQ(convert(ORVEX_SQLTYPE_VARBINARY, {raw.data(), 3}, host, variable, options).result,
              ORVEX_OK);
    EXPECT_EQ(buffer.indicator(), -1);
  }
  GuardedHostBuffer buffer(8);
  HostVariable variable = buffer.variable();
  ConversionOptions options;
  options.hasLengthHeader = false;
  const Bytes raw = {0x12, 0x34};
  EXPECT_EQ(
      convert(ORVEX_SQLTYPE_VARBINARY, {raw.data(), 2}, ORVEX_HOSTTYPE_ASCII, variable, options)
          .result,
      ORVEX_OK);
  EXPECT_EQ(buffer.text(4), "1234");
  const Bytes bad = {250, 1};
  variable = buffer.variable();
  EXPECT_EQ(convert(ORVEX_SQLTYPE_VARBINARY, {bad.data(), 0}, ORVEX_HOSTTYPE_BINARY, variable, {})
                .sqlCode,
            -10427);
}

// With the terminator asked for, a buffer shorter than one character
// receives nothing: the terminator would not fit.
TEST(BinaryConverters, ATerminatorNeverGoesPastAShortBuffer) {
  const struct {
    std::int32_t hostType;
    std::size_t buffer;
  } cases[] = {
      {ORVEX_HOSTTYPE_ASCII, 0},   {ORVEX_HOSTTYPE_UCS2_LE, 1}, {ORVEX_HOSTTYPE_UCS2_BE, 1},
      {ORVEX_HOSTTYPE_UCS4_LE, 3}, {ORVEX_HOSTTYPE_UCS4_BE, 2}, {ORVEX_HOSTTYPE_UTF8, 0},
  };
  const Bytes value = withLengthHeader("\x01");
  for (const auto& c : cases) {
    GuardedHostBuffer buffer(c.buffer);
    HostVariable host = buffer.variable();
    ConversionOptions options;
    options.terminate = true;
    const auto outcome =
        convert(ORVEX_SQLTYPE_VARBINARY, {value.data(), 0}, c.hostType, host, options);
    EXPECT_EQ(outcome.result, ORVEX_DATA_TRUNC) << c.hostType;
    EXPECT_TRUE(buffer.guardsIntact()) << c.hostType << " buffer " << c.buffer;
    EXPECT_TRUE(buffer.untouchedFrom(0)) << c.hostType;
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
