#include "interfaces/orvex/impl/properties/client_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

using testing::Enc;
using testing::encodeText;
using testing::heap;
using testing_support::upperHex;

class CountingListener : public ClientInfoChangeListener {
 public:
  void markClientInfoChanged() noexcept override { ++marks; }
  int marks = 0;
};

TEST(ClientInfo, StoresNamesAsGivenAndMarksThePhysicalConnections) {
  CountingListener listener;
  ClientInfo info(heap(), &listener);
  info.setProperty("applicationUser", "alice", Enc::Ascii);
  info.setProperty("proxyPort", "1", 1, Enc::Ascii);
  info.setProperty("", "ignored", Enc::Ascii);
  info.setProperty(nullptr, "ignored", Enc::Ascii);
  EXPECT_EQ(listener.marks, 2);
  std::vector<std::string> keys;
  for (const auto& entry : info.entries()) keys.emplace_back(entry.first.buffer());
  EXPECT_EQ(keys, (std::vector<std::string>{"applicationUser", "proxyPort"}));
  EXPECT_STREQ(info.getProperty("applicationUser", nullptr, true), "alice");
  EXPECT_EQ(info.getProperty("APPLICATIONUSER", nullptr, true), nullptr);
}

TEST(ClientInfo, TestAllSwitchIsNeverStored) {
  CountingListener listener;
  ClientInfo info(heap(), &listener);
  const std::pair<const char*, bool> cases[] = {{"1", true},  {"yes", true}, {"TRUE", true},
                                                {"0", false}, {"on", false}, {"", false}};
  for (const auto& [text, on] : cases) {
    info.setProperty("TEST_ALL_ORVEX_PCONN", text, Enc::Ascii);
    EXPECT_EQ(info.testAllPhysicalConnections(), on) << text;
  }
  info.setProperty("TEST_ALL_ORVEX_PCONN", "1", Enc::Ascii);
  info.setProperty("TEST_ALL_ORVEX_PCONN", nullptr, Enc::Ascii);
  EXPECT_FALSE(info.testAllPhysicalConnections());
  const std::string ucs2 = encodeText(U"Yes", Enc::UCS2);
  info.setProperty("TEST_ALL_ORVEX_PCONN", ucs2.data(), static_cast<std::int64_t>(ucs2.size()),
                   Enc::UCS2);
  EXPECT_TRUE(info.testAllPhysicalConnections());
  EXPECT_TRUE(info.empty());
  EXPECT_EQ(listener.marks, 0);
  // Only the exact spelling is the switch.
  info.setProperty("test_all_orvex_pconn", "1", Enc::Ascii);
  EXPECT_FALSE(info.empty());
}

TEST(ClientInfo, ForcedSite) {
  const std::pair<const char*, int> cases[] = {
      {"7", 7},     {"254", 254},  {"1", 1},    {" 0", 0},
      {"0", 0},     {"\t\n0 ", 0}, {"0\r", 0},  {"255", 255},
      {"abc", 255}, {"00", 255},   {"0x", 255}, {"-3", 255},
      {"+5", 5},    {"12abc", 12}, {"", 255},   {"99999999999999999999", 255}};
  for (const auto& [text, site] : cases) {
    ClientInfo info(heap());
    info.setProperty("FORCE_ROUTE_TO_SITE", text, Enc::Ascii);
    EXPECT_EQ(info.getForceRouteToSite(), site) << '"' << text << '"';
    EXPECT_STREQ(info.getProperty("FORCE_ROUTE_TO_SITE", nullptr, true), *text ? text : nullptr);
  }
  ClientInfo info(heap());
  EXPECT_EQ(info.getForceRouteToSite(), 255);
  const std::string ucs2 = encodeText(U" 42", Enc::UCS2_LE);
  info.setProperty("FORCE_ROUTE_TO_SITE", ucs2.data(), static_cast<std::int64_t>(ucs2.size()),
                   Enc::UCS2_LE);
  EXPECT_EQ(info.getForceRouteToSite(), 42);
  // UCS-4 text does not convert to ASCII: no site.
  const std::string ucs4 = encodeText(U"42", Enc::UCS4_LE);
  info.setProperty("FORCE_ROUTE_TO_SITE", ucs4.data(), static_cast<std::int64_t>(ucs4.size()),
                   Enc::UCS4_LE);
  EXPECT_EQ(info.getForceRouteToSite(), 255);
  // 64 characters do not fit the 64-byte buffer with its terminator.
  info.setProperty("FORCE_ROUTE_TO_SITE", (std::string(63, ' ') + "9").c_str(), Enc::Ascii);
  EXPECT_EQ(info.getForceRouteToSite(), 255);
  info.setProperty("FORCE_ROUTE_TO_SITE", (std::string(62, ' ') + "9").c_str(), Enc::Ascii);
  EXPECT_EQ(info.getForceRouteToSite(), 9);
  info.setProperty("force_route_to_site", "3", Enc::Ascii);  // case-sensitive name
  EXPECT_EQ(info.getForceRouteToSite(), 9);
}

TEST(ClientInfo, GetPropertyIntoABuffer) {
  ClientInfo info(heap());
  info.setProperty("NAME", "hello", Enc::Ascii);
  info.setProperty("EMPTY", "", Enc::Ascii);
  char buffer[16] = {};
  std::int64_t indicator = 0;
  EXPECT_EQ(info.getProperty("ABSENT", buffer, &indicator, sizeof buffer, Enc::Ascii, true),
            ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(info.getProperty("EMPTY", buffer, &indicator, sizeof buffer, Enc::Ascii, true),
            ORVEX_OK);
  EXPECT_EQ(indicator, -1);
  EXPECT_EQ(info.getProperty("NAME", buffer, &indicator, sizeof buffer, Enc::UCS2_LE, true),
            ORVEX_OK);
  EXPECT_EQ(indicator, 10);
  EXPECT_EQ(std::string(buffer, 12), encodeText(U"hello", Enc::UCS2_LE) + std::string(2, '\0'));
  EXPECT_EQ(info.getProperty("NAME", buffer, &indicator, 4, Enc::Ascii, true), ORVEX_DATA_TRUNC);
  EXPECT_EQ(indicator, 5);
  EXPECT_EQ(info.getProperty("name", buffer, &indicator, sizeof buffer, Enc::Ascii, true),
            ORVEX_NO_DATA_FOUND);
}

TEST(ClientInfo, PropertiesAsCESU8) {
  ClientInfo info(heap());
  bool mustFree = true;
  EXPECT_STREQ(info.getPropertyAsCESU8("ABSENT", mustFree), "Unknown");
  EXPECT_FALSE(mustFree);
  info.setProperty("EMPTY", "", Enc::Ascii);
  EXPECT_STREQ(info.getPropertyAsCESU8("EMPTY", mustFree), "Unknown");

  // Stored bytes themselves for CESU-8 and for 7-bit ASCII.
  info.setProperty("PLAIN", "app", Enc::Ascii);
  const char* plain = info.getPropertyAsCESU8("PLAIN", mustFree);
  EXPECT_FALSE(mustFree);
  EXPECT_EQ(plain, info.findValue("PLAIN", true)->buffer());
  const std::string cesu = encodeText(U"\U00010400", Enc::CESU8);
  info.setProperty("CESU", cesu.data(), static_cast<std::int64_t>(cesu.size()), Enc::CESU8);
  EXPECT_EQ(info.getPropertyAsCESU8("CESU", mustFree), info.findValue("CESU", true)->buffer());
  EXPECT_FALSE(mustFree);

  // Converted: 8-bit ASCII, UCS-2 with a surrogate pair, UTF-8, UCS-4.
  const std::pair<std::u32string, Enc::Encoding> converted[] = {
      {U"caf\u00e9", Enc::Ascii},
      {U"a\U00010400b", Enc::UCS2},
      {U"\u4e2d\U0001F600", Enc::UTF8},
      {U"\u00ff\U0010FFFF", Enc::UCS4_LE}};
  for (const auto& [text, encoding] : converted) {
    const std::string bytes = encodeText(text, encoding);
    info.setProperty("V", bytes.data(), static_cast<std::int64_t>(bytes.size()), encoding);
    const char* result = info.getPropertyAsCESU8("V", mustFree);
    ASSERT_TRUE(mustFree) << encoding;
    EXPECT_EQ(upperHex(result, std::strlen(result)),
              upperHex(encodeText(text, Enc::CESU8).data(), encodeText(text, Enc::CESU8).size()))
        << encoding;
    zqtc::allocator::deallocate(info.allocator(), const_cast<char*>(result));
  }
}

}  // namespace
}  // namespace ORVEX
