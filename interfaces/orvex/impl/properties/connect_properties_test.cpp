#include "interfaces/orvex/impl/properties/connect_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/properties/connect_property_table.h"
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
  for (const ConnectPropertyRow& row : ConnectPropertyTable::ROWS) {
    if (row.alias == nullptr) continue;
    ConnectProperties map(heap());
    std::string upper = row.alias;
    for (char& c : upper) c = Basis::toUpperASCII(c);
    map.setProperty(upper.c_str(), "x");
    ASSERT_EQ(keysOf(map), std::vector<std::string>{row.name}) << row.alias;
    EXPECT_STREQ(map.getProperty(row.alias, nullptr), "x");
    EXPECT_TRUE(map.containsProperty(row.name));
    // Erasing and the existence test use no aliases.
    EXPECT_FALSE(map.containsProperty(row.alias)) << row.alias;
    map.eraseProperty(row.alias);
    EXPECT_EQ(map.entries().size(), 1u);
    map.eraseProperty(row.name);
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
