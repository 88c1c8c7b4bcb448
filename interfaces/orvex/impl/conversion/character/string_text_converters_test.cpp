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
using testing::ConversionOutcome;
using testing::convert;
using testing::GuardedHostBuffer;
using testing::withLengthHeader;
using testing_support::unhex;
using testing_support::upperHex;

constexpr std::int32_t ASCII = ORVEX_HOSTTYPE_ASCII;
constexpr std::int32_t UTF8 = ORVEX_HOSTTYPE_UTF8;
constexpr std::int32_t CESU8 = ORVEX_HOSTTYPE_CESU8;
constexpr std::int32_t UCS2LE = ORVEX_HOSTTYPE_UCS2_LE;
constexpr std::int32_t UCS2BE = ORVEX_HOSTTYPE_UCS2_BE;
constexpr std::int32_t UCS4LE = ORVEX_HOSTTYPE_UCS4_LE;
constexpr std::int32_t UCS4BE = ORVEX_HOSTTYPE_UCS4_BE;
constexpr std::int32_t BINARY = ORVEX_HOSTTYPE_BINARY;
constexpr std::int64_t UNTOUCHED = 0x5A5A5A5A;

struct TextCase {
  const char* valueHex;  // the CESU-8 bytes of the value
  std::int32_t hostType;
  std::size_t buffer;
  bool terminate;
  bool chop;
  std::int64_t start;
  const char* writtenHex;  // the buffer's first bytes afterwards
  std::int64_t indicator;
  std::int64_t result;  // or -10427: runtime error 33
};

constexpr std::int64_t ERROR_33 = -10427;
constexpr auto OK = ORVEX_OK;
constexpr auto TRUNC = ORVEX_DATA_TRUNC;

void runTextCases(std::int32_t typeCode, const TextCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const TextCase& c = cases[i];
    const Bytes data = unhex(c.valueHex);
    const Bytes value = withLengthHeader(std::string(data.begin(), data.end()));
    GuardedHostBuffer buffer(c.buffer);
    HostVariable host = buffer.variable();
    ConversionOptions options;
    options.terminate = c.terminate;
    options.chopBlanks = c.chop;
    options.startPosition = c.start;
    const ConversionOutcome outcome =
        convert(typeCode, {value.data(), 0}, c.hostType, host, options);
    const std::string label = std::string("case ") + std::to_string(i) + ": " + c.valueHex +
                              " into " + std::to_string(c.hostType) + " buffer " +
                              std::to_string(c.buffer);
    EXPECT_TRUE(buffer.guardsIntact()) << label;
    if (c.result == ERROR_33) {
      EXPECT_EQ(outcome.sqlCode, ERROR_33) << label;
      EXPECT_EQ(outcome.failure, ORVEX_NOT_OK) << label;
      continue;
    }
    ASSERT_FALSE(outcome.failed()) << label << ": " << outcome.message;
    EXPECT_EQ(outcome.result, c.result) << label;
    const std::size_t written = std::string(c.writtenHex).size() / 2;
    EXPECT_EQ(upperHex(buffer.bytes(written)), c.writtenHex) << label;
    EXPECT_TRUE(buffer.untouchedFrom(written)) << label;
    EXPECT_EQ(buffer.indicator(), c.indicator) << label;
  }
}

// a b c, e-acute, the euro sign and U+1F600 (a surrogate pair in CESU-8).
constexpr const char* ABC = "616263";
constexpr const char* E_ACUTE = "C3A9";
constexpr const char* EURO = "E282AC";
constexpr const char* GRIN = "EDA0BDEDB880";

TEST(StringConverters, Latin1) {
  const std::string abEuro = std::string("6162") + EURO;
  const std::string mixed = std::string("61") + E_ACUTE + "62";
  const TextCase cases[] = {
      {ABC, ASCII, 3, true, false, 0, "616200", 3, TRUNC},
      {ABC, ASCII, 3, false, false, 0, "616263", 3, OK},
      {ABC, ASCII, 4, true, false, 0, "61626300", 3, OK},
      {ABC, ASCII, 0, true, false, 0, "", 3, TRUNC},
      {E_ACUTE, ASCII, 2, false, false, 0, "E9", 1, OK},
      {EURO, ASCII, 2, false, false, 0, "", 0, ERROR_33},
      {abEuro.c_str(), ASCII, 2, false, false, 0, "6162", 3, TRUNC},  // the euro only counted
      {abEuro.c_str(), ASCII, 3, true, false, 0, "", 0, ERROR_33},    // room for the euro
      {GRIN, ASCII, 4, false, false, 0, "", 0, ERROR_33},
      {mixed.c_str(), ASCII, 2, false, false, 0, "61E9", 3, TRUNC},
      {mixed.c_str(), ASCII, 8, true, false, 0, "61E96200", 3, OK},
      {"61622020", ASCII, 8, true, true, 0, "616200", 2, OK},
      {"61C3A92020", ASCII, 8, false, true, 0, "61E9", 2, OK},
      {"202020", ASCII, 8, true, true, 0, "00", 0, OK},
      {"6162636465", ASCII, 8, false, false, 3, "636465", 3, OK},
      {"6162636465", ASCII, 8, false, false, 6, "", UNTOUCHED, ORVEX_NO_DATA_FOUND},
      {"6162636465", ASCII, 8, false, false, 1, "6162636465", 5, OK},
      {"C3A9C3A9", ASCII, 8, false, false, 2, "E9", 1, OK},
      {"C3A9", ASCII, 8, false, false, 2, "", 0, OK},  // the skip ends exactly at the end
      // Malformed CESU-8 ends the text without an error.
      {"61806263", ASCII, 8, false, false, 0, "61", 1, OK},
      {"61C3", ASCII, 8, false, false, 0, "61", 1, OK},
      {"61EDA0BD62", ASCII, 8, false, false, 0, "61", 1, OK},
      // A continuation byte where the skip expects a character.
      {"80616263", ASCII, 8, false, false, 2, "", 0, ERROR_33},
      {"61E282", ASCII, 8, false, false, 3, "", 0, ERROR_33},
  };
  runTextCases(ORVEX_SQLTYPE_NVARCHAR, cases, std::size(cases));
}

TEST(StringConverters, Utf16) {
  const std::string abc = ABC;
  const TextCase cases[] = {
      {ABC, UCS2LE, 8, true, false, 0, "6100620063000000", 6, OK},
      {ABC, UCS2BE, 6, false, false, 0, "006100620063", 6, OK},
      {ABC, UCS2LE, 6, true, false, 0,
       "61006200"
       "0000",
       6, TRUNC},
      {ABC, UCS2LE, 5, false, false, 0, "61006200", 6, TRUNC},
      {ABC, UCS2LE, 5, true, false, 0, "61000000", 6, TRUNC},
      {ABC, UCS2LE, 1, true, false, 0, "", 6, TRUNC},
      {ABC, UCS2LE, 0, false, false, 0, "", 6, TRUNC},
      {"", UCS2LE, 0, false, false, 0, "", 0, OK},
      {"", UCS2LE, 2, true, false, 0, "0000", 0, OK},
      {E_ACUTE, UCS2BE, 4, false, false, 0, "00E9", 2, OK},
      {EURO, UCS2LE, 4, false, false, 0, "AC20", 2, OK},
      {GRIN, UCS2BE, 8, true, false, 0, "D83DDE000000", 4, OK},
      {GRIN, UCS2BE, 2, false, false, 0, "D83D", 4, TRUNC},
      {"F09F9880", UCS2LE, 8, false, false, 0, "", 0, ERROR_33},  // four-byte sequences
      {"6180", UCS2LE, 8, false, false, 0, "", 0, ERROR_33},
      {"61E282", UCS2LE, 8, false, false, 0, "", 0, ERROR_33},
      {"616280", UCS2LE, 2, false, false, 0, "", 0, ERROR_33},  // counted rest checked too
      {"61622020", UCS2LE, 16, false, true, 0, "61006200", 4, OK},
      {"6162636465", UCS2LE, 16, false, false, 3, "630064006500", 6, OK},
      {"6162636465666768", UCS2LE, 32, false, false, 0, "61006200630064006500660067006800", 16, OK},
  };
  runTextCases(ORVEX_SQLTYPE_NSTRING, cases, std::size(cases));
}

TEST(StringConverters, Utf8) {
  const std::string euroGrin = std::string(EURO) + GRIN;
  const TextCase cases[] = {
      {GRIN, UTF8, 8, false, false, 0, "F09F9880", 4, OK},
      {GRIN, UTF8, 5, true, false, 0, "F09F988000", 4, OK},
      {GRIN, UTF8, 4, true, false, 0, "00", 4, TRUNC},  // a character is never written in part
      {euroGrin.c_str(), UTF8, 6, false, false, 0, "E282AC", 7, TRUNC},
      {E_ACUTE, UTF8, 2, false, false, 0, "C3A9", 2, OK},
      {ABC, UTF8, 0, true, false, 0, "", 3, TRUNC},
      // No room for the terminator: cut before decoding, never an error; the
      // indicator counts the value up to its first malformed character.
      {GRIN, UTF8, 0, true, false, 0, "", 4, TRUNC},
      {"61EDB08062", UTF8, 0, true, false, 0, "", 1, TRUNC},
      {"6180", UTF8, 0, true, false, 0, "", 1, TRUNC},
      {"E282", UTF8, 0, true, false, 0, "", 0, TRUNC},
      {ABC, UTF8, 2, false, false, 0, "6162", 3, TRUNC},
      {"61622020", UTF8, 8, true, true, 0, "616200", 2, OK},
      {"EDB880", UTF8, 8, false, false, 0, "", 0, ERROR_33},        // a low surrogate alone
      {"EDA0BD61", UTF8, 8, false, false, 0, "", 0, ERROR_33},      // high without a low one
      {"EDA0BDE282AC", UTF8, 8, false, false, 0, "", 0, ERROR_33},  // high, then no surrogate
      {"EDA0BD", UTF8, 8, false, false, 0, "", 0, ERROR_33},        // high at the end
      {"6180", UTF8, 8, false, false, 0, "", 0, ERROR_33},
      {"61E2", UTF8, 8, false, false, 0, "", 0, ERROR_33},
      {"616180", UTF8, 1, false, false, 0, "", 0, ERROR_33},  // the counted rest checked too
  };
  runTextCases(ORVEX_SQLTYPE_STRING, cases, std::size(cases));
}

TEST(StringConverters, Cesu8AndUtf32ThroughTheConversionEngine) {
  const TextCase cases[] = {
      {GRIN, CESU8, 8, false, false, 0, "EDA0BDEDB880", 6, OK},
      {GRIN, CESU8, 6, true, false, 0, "00", 6, TRUNC},
      {ABC, CESU8, 0, true, false, 0, "", 0, ERROR_33},
      {ABC, CESU8, 0, false, false, 0, "", 3, TRUNC},
      {"", CESU8, 0, false, false, 0, "", 0, OK},
      {"61622020", CESU8, 8, true, true, 0, "616200", 2, OK},
      {GRIN, UCS4LE, 8, false, false, 0, "00F60100", 4, OK},
      {GRIN, UCS4BE, 8, true, false, 0, "0001F60000000000", 4, OK},
      {ABC, UCS4BE, 3, true, false, 0, "", 0, ERROR_33},
      {ABC, UCS4BE, 4, true, false, 0, "00000000", 12, TRUNC},
      {ABC, UCS4LE, 8, false, false, 0, "6100000062000000", 12, TRUNC},
      {"6162636465", UCS4LE, 16, false, false, 5, "65000000", 4, OK},
      {"61622020", UCS4LE, 16, false, true, 0, "6100000062000000", 8, OK},
      {"6180", UCS4LE, 16, false, false, 0, "", 0, ERROR_33},
      // Malformed CESU-8 into CESU8: the engine copies CESU-8 unchecked, the
      // converter checks it.
      {"618062", CESU8, 16, false, false, 0, "", 0, ERROR_33},
      {"61EDB080", CESU8, 16, false, false, 0, "", 0, ERROR_33},      // a low surrogate alone
      {"61EDA08062", CESU8, 16, false, false, 0, "", 0, ERROR_33},    // a high one alone
      {"61EDA080", CESU8, 16, false, false, 0, "", 0, ERROR_33},      // a high one at the end
      {"EDA080E282AC", CESU8, 16, false, false, 0, "", 0, ERROR_33},  // high, then no surrogate
      {"F09F9880", CESU8, 16, false, false, 0, "", 0, ERROR_33},      // no four-byte forms
      {"61C3", CESU8, 16, false, false, 0, "", 0, ERROR_33},
  };
  runTextCases(ORVEX_SQLTYPE_VARCHAR2, cases, std::size(cases));
}

TEST(StringConverters, BinaryTargetCopiesTheBytes) {
  const TextCase cases[] = {
      {ABC, BINARY, 8, true, false, 0, "616263", 3, OK},
      {"61622020", BINARY, 8, false, true, 0, "6162", 2, OK},
      {GRIN, BINARY, 4, false, false, 0, "EDA0BDED", 6, TRUNC},
      {"C3A9C3A9", BINARY, 8, false, false, 3, "C3A9", 2, OK},  // the start counts bytes
      {ABC, BINARY, 8, false, false, 4, "", UNTOUCHED, ORVEX_NO_DATA_FOUND},
  };
  runTextCases(ORVEX_SQLTYPE_VARCHAR1, cases, std::size(cases));
}

TEST(StringConverters, EveryCharacterTypeCodeAndNull) {
  for (const std::int32_t code :
       {ORVEX_SQLTYPE_CHAR, ORVEX_SQLTYPE_VARCHAR1, ORVEX_SQLTYPE_NCHAR, ORVEX_SQLTYPE_NVARCHAR,
        ORVEX_SQLTYPE_STRING, ORVEX_SQLTYPE_NSTRING, ORVEX_SQLTYPE_VARCHAR2,
        ORVEX_SQLTYPE_SHORTTEXT}) {
    const TextCase cases[] = {
        {ABC, ASCII, 4, false, false, 0, "616263", 3, OK},
        {ABC, UCS2LE, 6, false, false, 0, "610062006300", 6, OK},
    };
    runTextCases(code, cases, std::size(cases));
    for (const std::int32_t host :
         {ASCII, UTF8, CESU8, UCS2LE, UCS2BE, UCS4LE, UCS4BE, BINARY,
          std::int32_t{ORVEX_HOSTTYPE_INT4}, std::int32_t{ORVEX_HOSTTYPE_DATE},
          std::int32_t{ORVEX_HOSTTYPE_DECIMAL}, std::int32_t{ORVEX_HOSTTYPE_DECFLOAT_IBM}}) {
      GuardedHostBuffer buffer(8);
      HostVariable variable = buffer.variable();
      ConversionOptions options;
      options.terminate = true;
      const Bytes null = {255};
      EXPECT_EQ(convert(code, {null.data(), 0}, host, variable, options).result, ORVEX_OK);
      EXPECT_EQ(buffer.indicator(), -1);
      EXPECT_TRUE(buffer.untouchedFrom(0));
    }
  }
}

TEST(StringConverters, AlphanumValues) {
  const TextCase cases[] = {
      {"853432", ASCII, 8, true, false, 0, "303030343200", 5, OK},  // prefix 0x85, digits 42
      {"853432", UTF8, 8, true, false, 0, "303030343200", 5, OK},
      {"853432", CESU8, 8, true, false, 0, "303030343200", 5, OK},
      {"056162", ASCII, 8, true, false, 0, "616200", 2, OK},  // prefix 0x05, text ab
      {"05C3A9", UTF8, 8, true, false, 0, "E900", 1, OK},     // Latin-1 also for UTF8
      {"853432", UCS2BE, 16, false, false, 0, "00300030003000340032", 10, OK},
      {"853432", UCS4LE, 32, false, false, 3, "300000003400000032000000", 12, OK},
      {"82313233", ASCII, 8, false, false, 0, "313233", 3, OK},  // more digits than the field
      {"80", ASCII, 8, true, false, 0, "00", 0, OK},
      {"", ASCII, 8, true, false, 0, "00", 0, OK},
  };
  runTextCases(ORVEX_SQLTYPE_ALPHANUM, cases, std::size(cases));
  GuardedHostBuffer buffer(8);
  HostVariable host = buffer.variable();
  const Bytes value = withLengthHeader(
      "\x05"
      "ab");
  EXPECT_EQ(convert(ORVEX_SQLTYPE_ALPHANUM, {value.data(), 0}, BINARY, host, {}).sqlCode, -10301);
}

}  // namespace
}  // namespace ORVEX::Conversion
