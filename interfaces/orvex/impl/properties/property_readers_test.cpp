// The typed readers: each number rule against its reference in the C
// library or the standard library's stream extraction (their `long` is 64
// bits here: a result is cut to 32 bits wherever the value fits), the
// defined results beyond the range, and the words, in every encoding a map
// may hold.
#include "interfaces/orvex/impl/properties/property_readers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>

#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"

namespace ORVEX {
namespace {

using PropertyReaders::booleanOf;
using PropertyReaders::isSwitchedOff;
using PropertyReaders::scopeOf;
using PropertyReaders::signedByRule;
using PropertyReaders::unsignedByRule;
using testing::ALL_ENCODINGS;
using testing::Enc;
using testing::encodeText;
using testing::heap;
using testing::widen;
using P = ConnectProperty;

// A map holding `text` under NAME in `encoding`.
ConnectProperties mapWith(const char* text, Enc::Encoding encoding) {
  ConnectProperties map(heap());
  const std::string bytes = encodeText(widen(text), encoding);
  map.setProperty("NAME", bytes.data(), static_cast<std::int64_t>(bytes.size()), encoding, false);
  return map;
}

PropertyValue nameIn(const ConnectProperties& map) {
  return PropertyValue::of(map.findValue("NAME", false));
}

// The texts every rule is tried on: empty, blanks, signs, overflow, the hex
// and octal prefixes, trailing junk.
const char* const TEXTS[] = {
    "",
    " ",
    "0",
    "42",
    "  \t\n17",
    "\v\f\r99 ",
    "+8080",
    "-1",
    "-5",
    " - 3",
    "+",
    "-",
    "12x",
    "1e3",
    "abc",
    "0x1F",
    "0X1f",
    "0x",
    "017",
    "08",
    "4294967295",
    "4294967296",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "99999999999",
    "-99999999999",
    "9223372036854775808",
    "00000000000000000001",
    "-0",
    "\t\n42z",
    "  -",
    "0x1FFFFFFFF",
};

// ---- Numbers, against their references ----

TEST(PropertyReadersNumbers, CUnsignedRulesMatchStrtoulWithA32BitLong) {
  for (const char* text : TEXTS) {
    for (const auto& [rule, base] :
         {std::pair{NumberRule::Decimal, 10}, {NumberRule::AnyBase, 0}}) {
      const unsigned long reference = std::strtoul(text, nullptr, base);
      const long long signedReference = std::strtoll(text, nullptr, base);
      // A 32-bit strtoul saturates beyond 4294967295 either way, never wraps.
      const bool beyond = signedReference > 4294967295LL || signedReference < -4294967295LL ||
                          reference == ULONG_MAX;
      const std::uint32_t expected = beyond ? 4294967295u : static_cast<std::uint32_t>(reference);
      EXPECT_EQ(unsignedByRule(rule, PropertyValue::of(text), 777), expected)
          << '"' << text << "\" base " << base;
    }
  }
}

TEST(PropertyReadersNumbers, SignedRulesMatchStrtolClampedAndStrtoll) {
  for (const char* text : TEXTS) {
    const long long wide = std::strtoll(text, nullptr, 10);
    const long long clamped = wide > INT_MAX ? INT_MAX : (wide < INT_MIN ? INT_MIN : wide);
    EXPECT_EQ(signedByRule(NumberRule::Int, PropertyValue::of(text), 777), clamped) << text;
    EXPECT_EQ(signedByRule(NumberRule::Wide, PropertyValue::of(text), 777), wide) << text;
  }
}

TEST(PropertyReadersNumbers, StreamRulesMatchTheStandardExtraction) {
  for (const char* text : TEXTS) {
    // The 64-bit extraction from the default: no digit keeps it (the
    // standard stream stores 0 and fails), a negative result gives it.
    std::istringstream in64(text);
    long long value = 0;
    in64 >> value;
    const bool noNumber = in64.fail() && value == 0;
    const std::uint32_t expected = noNumber || value < 0  ? 777u
                                   : value > 4294967295LL ? 4294967295u
                                                          : static_cast<std::uint32_t>(value);
    EXPECT_EQ(unsignedByRule(NumberRule::Stream, PropertyValue::of(text), 777), expected) << text;

    std::istringstream in32(text);
    int number = 0;
    const bool read = !(in32 >> number).fail();
    EXPECT_EQ(signedByRule(NumberRule::StreamInt, PropertyValue::of(text), 777),
              read ? number : 777)
        << text;
  }
}

TEST(PropertyReadersNumbers, ReadingsBeyondThe32BitRangeAreDefined) {
  const auto decimal = [](const char* text) {
    return unsignedByRule(NumberRule::Decimal, PropertyValue::of(text), 0);
  };
  const auto anyBase = [](const char* text) {
    return unsignedByRule(NumberRule::AnyBase, PropertyValue::of(text), 0);
  };
  EXPECT_EQ(decimal("99999999999"), 4294967295u);
  EXPECT_EQ(anyBase("0x1FFFFFFFF"), 4294967295u);
  EXPECT_EQ(decimal("-1"), 4294967295u);
  EXPECT_EQ(anyBase("-2"), 4294967294u);
  EXPECT_EQ(decimal("-4294967296"), 4294967295u);
  const struct {
    const char* text;
    std::int64_t value;
  } ints[] = {
      {"12abc", 12},
      {" -7", -7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", INT_MAX},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"x1", 0},
  };
  for (const auto& row : ints) {
    EXPECT_EQ(signedByRule(NumberRule::Int, PropertyValue::of(row.text), 5), row.value) << row.text;
  }
}

TEST(PropertyReadersNumbers, AStreamReadsOneIntAtATime) {
  const struct {
    const char* text;
    bool read;
    std::int32_t value;
    std::size_t consumed;
  } rows[] = {
      {" 12\n7", true, 12, 3}, {"-3x", true, -3, 2},         {"+", false, 0, 1},
      {"x", false, 0, 0},      {"2147483648", false, 0, 10}, {"-2147483648", true, INT_MIN, 11},
  };
  for (const auto& row : rows) {
    const char* at = row.text;
    std::int32_t value = 0;
    EXPECT_EQ(PropertyReaders::readStreamInt(at, value), row.read) << row.text;
    EXPECT_EQ(value, row.value) << row.text;
    EXPECT_EQ(static_cast<std::size_t>(at - row.text), row.consumed) << row.text;
  }
}

TEST(PropertyReadersNumbers, AbsentValuesReadAsTheDefault) {
  const PropertyValue absent;
  EXPECT_EQ(unsignedByRule(NumberRule::Decimal, absent, 1234), 1234u);
  EXPECT_EQ(unsignedByRule(NumberRule::Stream, absent, 1234), 1234u);
  EXPECT_EQ(signedByRule(NumberRule::Int, absent, -9), -9);
  // An empty map value is absent; an empty URI option is present.
  ConnectProperties map(heap());
  map.setProperty("NAME", "");
  EXPECT_EQ(unsignedByRule(NumberRule::Decimal, nameIn(map), 1234), 1234u);
  const zqtc::string empty(heap());
  EXPECT_EQ(unsignedByRule(NumberRule::Decimal, PropertyValue::of(&empty), 1234), 0u);
  EXPECT_EQ(unsignedByRule(NumberRule::Stream, PropertyValue::of(&empty), 1234), 1234u);
}

TEST(PropertyReadersNumbers, EveryEncodingReadsItsCharacters) {
  for (const char* text : TEXTS) {
    if (*text == 0) continue;  // empty: absent in a map
    const std::uint32_t expected = unsignedByRule(NumberRule::AnyBase, PropertyValue::of(text), 0);
    const std::int64_t expectedInt = signedByRule(NumberRule::Int, PropertyValue::of(text), 0);
    for (const Enc::Encoding encoding : ALL_ENCODINGS) {
      const ConnectProperties map = mapWith(text, encoding);
      EXPECT_EQ(unsignedByRule(NumberRule::AnyBase, nameIn(map), 0), expected)
          << '"' << text << "\" in " << encoding;
      EXPECT_EQ(signedByRule(NumberRule::Int, nameIn(map), 0), expectedInt)
          << '"' << text << "\" in " << encoding;
    }
  }
  // A digit of another script is no digit; a character beyond ASCII ends a
  // number as any other character does.
  ConnectProperties map(heap());
  const std::string arabicOne = encodeText(U"\u0661", Enc::UTF8);
  map.setProperty("NAME", arabicOne.data(), static_cast<std::int64_t>(arabicOne.size()), Enc::UTF8,
                  false);
  EXPECT_EQ(unsignedByRule(NumberRule::Decimal, nameIn(map), 5), 0u);
  const std::string wide = encodeText(U"12\u4e2d", Enc::UCS2_LE);
  map.setProperty("NAME", wide.data(), static_cast<std::int64_t>(wide.size()), Enc::UCS2_LE, false);
  EXPECT_EQ(signedByRule(NumberRule::Int, nameIn(map), 5), 12);
}

// ---- Ports ----

TEST(PropertyReadersPorts, OnlyOneTo65535IsAPort) {
  const struct {
    const char* text;
    bool valid;
    std::uint16_t port;
  } rows[] = {
      {"1080", true, 1080}, {" +443", true, 443},   {"8080x", true, 8080},
      {"1", true, 1},       {"65535", true, 65535}, {"65536", false, 0},
      {"0", false, 0},      {"-1", false, 0},       {"-0", false, 0},
      {"", false, 0},       {"abc", false, 0},      {"99999999999", false, 0},
      {"0x50", false, 0},
  };
  for (const auto& row : rows) {
    const PropertyReaders::PortReading port =
        PropertyReaders::portOf(P::PROXY_PORT, PropertyValue::of(row.text));
    EXPECT_EQ(port.valid, row.valid) << row.text;
    EXPECT_EQ(port.port, row.port) << row.text;
  }
  const PropertyReaders::PortReading absent =
      PropertyReaders::portOf(P::PROXY_PORT, PropertyValue());
  EXPECT_TRUE(absent.valid);
  EXPECT_EQ(absent.port, 1080);
}

// ---- Words ----

TEST(PropertyReadersWords, BooleansInEveryEncodingAndCase) {
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {{"1", true},   {"TRUE", true},   {"true", true},  {"TrUe", true},
                        {"YES", true}, {"yes", true},    {"on", false},   {"0", false},
                        {"2", false},  {"TRUE ", false}, {" yes", false}, {"YESS", false},
                        {"t", false},  {"10", false}};
  for (const Enc::Encoding encoding : ALL_ENCODINGS) {
    for (const Case& c : cases) {
      EXPECT_EQ(booleanOf(nameIn(mapWith(c.text, encoding)), !c.value), c.value)
          << c.text << " in encoding " << encoding;
    }
  }
  EXPECT_TRUE(booleanOf(PropertyValue(), true));
  EXPECT_FALSE(booleanOf(PropertyValue(), false));
  ConnectProperties map(heap());
  map.setProperty("NAME", "");
  EXPECT_TRUE(booleanOf(nameIn(map), true));
  const zqtc::string empty(heap());
  EXPECT_FALSE(booleanOf(PropertyValue::of(&empty), true));  // an empty URI option is false
}

TEST(PropertyReadersWords, OffWords) {
  const std::pair<const char*, bool> cases[] = {{"0", true},  {"OFF", true},   {"off", true},
                                                {"No", true}, {"false", true}, {"FALSE", true},
                                                {"1", false}, {"offf", false}, {"", false}};
  for (const Enc::Encoding encoding : ALL_ENCODINGS) {
    for (const auto& [text, off] : cases) {
      EXPECT_EQ(isSwitchedOff(nameIn(mapWith(text, encoding))), off)
          << text << " in encoding " << encoding;
    }
  }
  EXPECT_FALSE(isSwitchedOff(PropertyValue()));
}

TEST(PropertyReadersWords, DistributionScope) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"statement", 2}, {"STATEMENT_ONLY", 2}, {"Connection", 1}, {"ALL", 3}, {"off", 0}, {"", 0},
      {"all ", 0}};
  for (const auto& [text, scope] : cases) {
    EXPECT_EQ(scopeOf(PropertyValue::of(text)), scope) << text;
    if (*text != 0) {
      EXPECT_EQ(scopeOf(nameIn(mapWith(text, Enc::UCS2))), scope) << text;
    }
  }
  EXPECT_EQ(scopeOf(PropertyValue()), 0);
  EXPECT_STREQ(PropertyNames::distributionScopeName(1), "CONNECTION");
  EXPECT_STREQ(PropertyNames::distributionScopeName(2), "STATEMENT");
  EXPECT_STREQ(PropertyNames::distributionScopeName(3), "ALL");
  EXPECT_STREQ(PropertyNames::distributionScopeName(0), "OFF");
  EXPECT_STREQ(PropertyNames::distributionScopeName(4), "OFF");
}

TEST(PropertyReadersWords, AnAbsentWordReadsAsTheRowsAbsentText) {
  ConnectProperties map(heap());
  EXPECT_TRUE(PropertyReaders::equalsWord(map, P::PARTITIONSELECTSTRATEGY, "roundrobin"));
  EXPECT_FALSE(PropertyReaders::equalsWord(map, P::SITETYPE, ""));
  map.setProperty("PARTITIONSELECTSTRATEGY", "FirstFit");
  EXPECT_TRUE(PropertyReaders::equalsWord(map, P::PARTITIONSELECTSTRATEGY, "FIRSTFIT"));
  EXPECT_FALSE(PropertyReaders::equalsWord(map, P::PARTITIONSELECTSTRATEGY, "ROUNDROBIN"));
}

// ---- Text ----

TEST(PropertyReadersText, AValueIsReadAsItsCharactersWhateverItsEncoding) {
  ConnectProperties properties(heap());
  const char16_t wide[] = u"0x1A";
  properties.setProperty("SITETYPE", wide, ORVEX_StringEncodingType::UCS2_LE, false);
  properties.setProperty("NETWORKGROUP", "");
  bool present = false;
  EXPECT_EQ(std::string(PropertyReaders::readText(properties, P::SITETYPE, present).c_str()),
            "0x1A");
  EXPECT_TRUE(present);
  EXPECT_TRUE(PropertyReaders::readText(properties, P::NETWORKGROUP, present).empty());
  EXPECT_FALSE(present);
  EXPECT_TRUE(PropertyReaders::readText(properties, P::VIRTUALHOSTNAME, present).empty());
  EXPECT_FALSE(present);
  // Absent, a text with a default reads as it.
  EXPECT_EQ(std::string(PropertyReaders::readText(properties, P::SQLMODE, present).c_str()),
            "INTERNAL");
  EXPECT_FALSE(present);
}

TEST(PropertyReadersText, AnAliasIsReadAsItsProperty) {
  ConnectProperties properties(heap());
  properties.setProperty("proxyPort", "3128");
  EXPECT_EQ(PropertyReaders::readPort(properties, P::PROXY_PORT).port, 3128);
  properties.setProperty("cseAlterTableBatchsize", "12");
  EXPECT_EQ(PropertyReaders::readSigned(properties, P::CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE),
            12);
}

}  // namespace
}  // namespace ORVEX
