#include "interfaces/orvex/impl/properties/connect_properties.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/malloc_allocator.h"
#include "zqt/base/stdexcept.h"

namespace ORVEX {
namespace {

using testing::ALL_ENCODINGS;
using testing::CapturedStream;
using testing::Enc;
using testing::encodeText;
using testing::heap;
using testing::widen;

// A malloc allocator that refuses blocks once `budget` blocks were handed
// out.
class CountingAllocator : public zqtc_extern::ZqtMallocAllocator {
 public:
  CountingAllocator() noexcept : ZqtMallocAllocator("CountingAllocator", nullptr, 0) {}
  void* allocate(std::size_t size, const void* caller) noexcept override {
    if (budget == 0) return nullptr;
    if (budget > 0) --budget;
    return ZqtMallocAllocator::allocate(size, caller);
  }
  int budget = -1;  // -1: no limit
};

std::vector<std::string> keysOf(const ConnectProperties& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map.entries()) {
    keys.emplace_back(entry.first.buffer(), static_cast<std::size_t>(entry.first.byteLength()));
  }
  return keys;
}

// ---- Names ----

TEST(ConnectPropertiesNames, UpperCaseAliasesAndSessionVariables) {
  ConnectProperties map(heap());
  map.setProperty("proxyPort", "8080");
  map.setProperty("currentSchema", "S1");
  map.setProperty("sessionvariable:MyVar", "v");
  map.setProperty("SessionVariable:other_Var", "w");
  map.setProperty("PROXYPASSWORD", "p");   // an alias in another case
  map.setProperty("proxy_hostname", "h");  // no alias
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{
                             "CURRENTSCHEMA", "PROXY_HOSTNAME", "PROXY_PASSWORD", "PROXY_PORT",
                             "SESSIONVARIABLE:MyVar", "SESSIONVARIABLE:other_Var"}));
  EXPECT_STREQ(map.getProperty("PROXY_PORT", nullptr), "8080");
  EXPECT_STREQ(map.getProperty("proxyport", nullptr), "8080");
  EXPECT_STREQ(map.getProperty("PROXYPORT", nullptr), "8080");  // alias tried after the name
  EXPECT_STREQ(map.getProperty("currentschema", nullptr), "S1");
  EXPECT_STREQ(map.getProperty("SESSIONVARIABLE:MyVar", nullptr), "v");
  EXPECT_STREQ(map.getProperty("sessionVariable:MyVar", nullptr), "v");
  EXPECT_EQ(map.getProperty("SESSIONVARIABLE:myvar", "none"), std::string("none"));
}

TEST(ConnectPropertiesNames, EveryAliasStoresItsCanonicalName) {
  for (const PropertyNames::Alias& row : PropertyNames::ALIASES) {
    ConnectProperties map(heap());
    std::string upper = row.alias;
    for (char& c : upper) c = Basis::toUpperASCII(c);
    map.setProperty(upper.c_str(), "x");
    ASSERT_EQ(keysOf(map), std::vector<std::string>{row.canonical}) << row.alias;
    EXPECT_STREQ(map.getProperty(row.alias, nullptr), "x");
    EXPECT_TRUE(map.containsProperty(row.canonical));
    // Erasing and the existence test use no aliases.
    EXPECT_FALSE(map.containsProperty(row.alias)) << row.alias;
    map.eraseProperty(row.alias);
    EXPECT_EQ(map.entries().size(), 1u);
    map.eraseProperty(row.canonical);
    EXPECT_TRUE(map.empty());
  }
}

TEST(ConnectPropertiesNames, RawNamesAreTakenAsGiven) {
  ConnectProperties map(heap());
  map.setProperty("proxyPort", "1", Enc::Ascii, true);
  EXPECT_EQ(keysOf(map), std::vector<std::string>{"proxyPort"});
  EXPECT_STREQ(map.getProperty("proxyPort", nullptr, true), "1");
  EXPECT_EQ(map.getProperty("PROXY_PORT", nullptr), nullptr);
  EXPECT_EQ(map.getProperty("proxyport", nullptr, true), nullptr);
  EXPECT_TRUE(map.containsProperty("proxyPort", true));
  EXPECT_FALSE(map.containsProperty("proxyPort"));
}

TEST(ConnectPropertiesNames, NullAndEmptyNamesAreIgnored) {
  ConnectProperties map(heap());
  map.setProperty(nullptr, "x");
  map.setProperty("", "x");
  map.setProperty("", "x", 1, Enc::Ascii, false);
  EXPECT_TRUE(map.empty());
  EXPECT_STREQ(map.getProperty(nullptr, "d"), "d");
  EXPECT_STREQ(map.getProperty("", "d"), "d");
  EXPECT_FALSE(map.containsProperty(nullptr));
  EXPECT_FALSE(map.containsProperty(""));
  map.eraseProperty(nullptr);
  map.eraseProperty("");
}

// ---- Values ----

TEST(ConnectPropertiesValues, EmptyReadsAsNullAndReplacingKeepsOneEntry) {
  ConnectProperties map(heap());
  map.setProperty("A", "");
  EXPECT_EQ(map.getProperty("A", "default"), nullptr);
  EXPECT_TRUE(map.containsProperty("a"));
  map.setProperty("A", nullptr);
  EXPECT_EQ(map.getProperty("A", "default"), nullptr);
  map.setProperty("a", "second");
  EXPECT_STREQ(map.getProperty("A", nullptr), "second");
  EXPECT_EQ(map.entries().size(), 1u);
  EXPECT_STREQ(map.getProperty("B", "default"), "default");
}

TEST(ConnectPropertiesValues, KeepTheirEncodingAndBytes) {
  ConnectProperties map(heap());
  const std::string ucs2 = encodeText(U"caf\u00e9", Enc::UCS2);
  map.setProperty("X", ucs2.data(), static_cast<std::int64_t>(ucs2.size()), Enc::UCS2, false);
  const EncodedString* value = map.findValue("x", false);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->encoding(), Enc::UCS2);
  EXPECT_EQ(std::string(value->buffer(), 8), ucs2);
  // Zero-terminated in the value's own encoding.
  const std::string ucs4 = encodeText(U"ab", Enc::UCS4_LE) + std::string(4, '\0');
  map.setProperty("Y", ucs4.data(), Enc::UCS4_LE, false);
  EXPECT_EQ(map.findValue("Y", false)->byteLength(), 8);
}

// Every key and value, as text.
std::vector<std::string> contentOf(const ConnectProperties& map) {
  std::vector<std::string> content;
  for (const auto& [key, value] : map.entries()) {
    content.emplace_back(std::string(key.buffer(), static_cast<std::size_t>(key.byteLength())) +
                         "=" +
                         std::string(value.buffer(), static_cast<std::size_t>(value.byteLength())));
  }
  return content;
}

TEST(ConnectPropertiesValues, FailedChangesLeaveTheMapUnchanged) {
  CountingAllocator allocator;
  ConnectProperties map(allocator);
  map.setProperty("KEPT", "old");
  const std::vector<std::string> before = contentOf(map);
  EXPECT_THROW(map.setProperty("KEPT", "x", 1, static_cast<Enc::Encoding>(6), false),
               support::UC::invalid_character_encoding);
  EXPECT_THROW(map.setProperty("KEPT", "x", -7, Enc::Ascii, false), zqtc::invalid_argument);
  EXPECT_EQ(contentOf(map), before);
  // Memory running out at each allocation of an insertion and of a
  // replacement in turn.
  const char* const changes[][2] = {{"NEW", "a value that needs a block of its own"},
                                    {"KEPT", "a replacement value of some length"}};
  for (const auto& change : changes) {
    bool succeeded = false;
    for (int budget = 0; !succeeded && budget < 10; ++budget) {
      allocator.budget = budget;
      try {
        map.setProperty(change[0], change[1]);
        succeeded = true;
      } catch (const zqtc::bad_alloc&) {
        allocator.budget = -1;
        EXPECT_EQ(contentOf(map), before) << change[0] << " with budget " << budget;
      }
      allocator.budget = -1;
    }
    EXPECT_TRUE(succeeded);
    EXPECT_STREQ(map.getProperty(change[0], nullptr), change[1]);
    map.eraseProperty("NEW");
    map.setProperty("KEPT", "old");
  }
}

TEST(ConnectPropertiesValues, CopiesAreDeepAndLiveOnTheirAllocator) {
  CountingAllocator other;
  ConnectProperties map(heap());
  map.setProperty("A", "1");
  map.setProperty("B", "2");
  ConnectProperties copy(map, other);
  map.setProperty("A", "changed");
  EXPECT_STREQ(copy.getProperty("A", nullptr), "1");
  EXPECT_EQ(&copy.allocator(), &other);
  ConnectProperties assigned(heap());
  assigned.setProperty("C", "3");
  assigned = copy;
  EXPECT_EQ(keysOf(assigned), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(&assigned.allocator(), &heap());
}

// ---- Typed reading ----

TEST(ConnectPropertiesTyped, BooleansInEveryEncodingAndCase) {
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
      ConnectProperties map(heap());
      const std::string bytes = encodeText(widen(c.text), encoding);
      map.setProperty("FLAG", bytes.data(), static_cast<std::int64_t>(bytes.size()), encoding,
                      false);
      EXPECT_EQ(map.getBooleanProperty("FLAG", !c.value), c.value)
          << c.text << " in encoding " << encoding;
    }
  }
  ConnectProperties map(heap());
  EXPECT_TRUE(map.getBooleanProperty("ABSENT", true));
  EXPECT_FALSE(map.getBooleanProperty("ABSENT", false));
  map.setProperty("EMPTY", "");
  EXPECT_TRUE(map.getBooleanProperty("EMPTY", true));
}

TEST(ConnectPropertiesTyped, OffWords) {
  const std::pair<const char*, bool> cases[] = {{"0", true},  {"OFF", true},   {"off", true},
                                                {"No", true}, {"false", true}, {"FALSE", true},
                                                {"1", false}, {"offf", false}, {"", false}};
  for (const Enc::Encoding encoding : ALL_ENCODINGS) {
    for (const auto& [text, off] : cases) {
      ConnectProperties map(heap());
      const std::string bytes = encodeText(widen(text), encoding);
      map.setProperty("P", bytes.data(), static_cast<std::int64_t>(bytes.size()), encoding, false);
      EXPECT_EQ(map.isPropertyOff("P"), off) << text << " in encoding " << encoding;
    }
  }
  EXPECT_FALSE(ConnectProperties(heap()).isPropertyOff("ABSENT"));
}

TEST(ConnectPropertiesTyped, NumbersReadAsTheCLibraryReadsThem) {
  // In the range of a 32-bit unsigned long the C library is the reference.
  const char* inRange[] = {"0",   "42",   "  \t\n17",  "+8080",      "00000000000000000001",
                           "12x", "abc",  "",          "4294967295", "-1",
                           "-5",  " - 3", "\v\f\r99 ", "+",          "-"};
  for (const char* text : inRange) {
    const unsigned long long reference = std::strtoull(text, nullptr, 10);
    const auto expected = static_cast<std::uint32_t>(reference);  // strtoul on a 32-bit long
    for (const Enc::Encoding encoding : ALL_ENCODINGS) {
      ConnectProperties map(heap());
      const std::string bytes = encodeText(widen(text), encoding);
      map.setProperty("N", bytes.data(), static_cast<std::int64_t>(bytes.size()), encoding, false);
      const std::uint32_t got = map.getUInt4Property("N", 777);
      EXPECT_EQ(got, *text == 0 ? 777u : expected) << '"' << text << "\" in " << encoding;
    }
  }
  // Beyond it a 32-bit unsigned long saturates (ERANGE), it never wraps.
  for (const char* text : {"4294967296", "5000000000", "99999999999999999999999", "-4294967296"}) {
    ConnectProperties map(heap());
    map.setProperty("N", text);
    EXPECT_EQ(map.getUInt4Property("N", 0), 4294967295u) << text;
  }
  ConnectProperties map(heap());
  EXPECT_EQ(map.getUInt4Property("ABSENT", 1234), 1234u);
  // A digit of another script is no digit.
  const std::string arabicOne = encodeText(U"\u0661", Enc::UTF8);
  map.setProperty("N", arabicOne.data(), static_cast<std::int64_t>(arabicOne.size()), Enc::UTF8,
                  false);
  EXPECT_EQ(map.getUInt4Property("N", 5), 0u);
}

TEST(ConnectPropertiesTyped, DistributionScope) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"statement", 2}, {"STATEMENT_ONLY", 2}, {"Connection", 1}, {"ALL", 3}, {"off", 0}, {"", 0},
      {"all ", 0}};
  for (const auto& [text, scope] : cases) {
    EXPECT_EQ(PropertyNames::distributionScopeOf(text), scope) << text;
  }
  EXPECT_EQ(PropertyNames::distributionScopeOf(nullptr), 0);
  EXPECT_STREQ(PropertyNames::distributionScopeName(1), "CONNECTION");
  EXPECT_STREQ(PropertyNames::distributionScopeName(2), "STATEMENT");
  EXPECT_STREQ(PropertyNames::distributionScopeName(3), "ALL");
  EXPECT_STREQ(PropertyNames::distributionScopeName(0), "OFF");
  EXPECT_STREQ(PropertyNames::distributionScopeName(4), "OFF");
}

// ---- Trace ----

TEST(ConnectPropertiesTrace, EntriesInKeyOrderValuesAsUTF8) {
  ConnectProperties map(heap());
  map.setProperty("user", "ME");
  const std::string ucs2 = encodeText(U"caf\u00e9", Enc::UCS2_LE);
  map.setProperty("SCHEMA", ucs2.data(), static_cast<std::int64_t>(ucs2.size()), Enc::UCS2_LE,
                  false);
  map.setProperty("EMPTY", "");
  CapturedStream out;
  map.trace(out.out());
  EXPECT_EQ(out.text(), "EMPTY: \nSCHEMA: caf\xC3\xA9\nUSER: ME\n");
}

}  // namespace
}  // namespace ORVEX
