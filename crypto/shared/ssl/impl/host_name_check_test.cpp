#include "crypto/shared/ssl/host_name_check.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "zqt/base/vector.h"

namespace Crypto::SSL {
namespace {

struct NameCase {
  std::string_view host;
  std::initializer_list<std::string_view> dnsNames;
  const char* commonName;  // null: none
  bool matches;
  std::size_t commonNameLength = 0;  // 0: the C string's length
};

using namespace std::string_view_literals;

// Wildcards, case, IP addresses, internationalised names and trailing dots.
const NameCase cases[] = {
    {"a.b.c", {"x.b.c", "*.b.c"}, nullptr, true},
    {"A.B.C", {"a.b.c"}, nullptr, true},
    {"x7.b.c", {"x*.b.c"}, nullptr, true},
    {"x.b.c", {"x*.b.c"}, nullptr, true},
    {"y.b.c", {"x*.b.c"}, nullptr, false},
    {"a.a.b.c", {"*.b.c"}, nullptr, false},
    {"b.c", {"*.b.c"}, "other", false},
    {"a.b.c", {"*b.c"}, nullptr, false},        // not a pattern: plain equality
    {"*b.c", {"*b.c"}, nullptr, true},
    {"x.a.b.c", {"a.*.b.c"}, nullptr, false},
    {"a.x.b.c", {"*.*.b.c"}, nullptr, false},
    {"*.*.b.c", {"*.*.b.c"}, nullptr, true},
    {"s2", {}, "s1", false},
    {"s1", {}, "S1", true},
    {"db.example", {"other.example"}, "db.example", true},  // CN after the DNS names
    {"db.example", {}, "*.example", true},
    {"10.0.0.1", {"10.0.0.1"}, nullptr, true},
    {"10.0.0.1", {"*.0.0.1"}, nullptr, false},  // no wildcard for an address
    {"10.0.0.1", {}, "*.0.0.1", false},
    {"::1", {"::1"}, nullptr, true},
    {"::ffff:10.0.0.1", {"*.0.0.1"}, nullptr, false},
    {"xn--bcher-kva.example", {"xn--bcher-kva.example"}, nullptr, true},
    {"b\xc3\xbc" "cher.example", {"xn--bcher-kva.example"}, nullptr, false},
    {"B\xc3\x9c" "CHER.example", {"b\xc3\xbc" "cher.example"}, nullptr, false},  // ASCII folding only
    {"www.xn--bcher-kva.example", {"*.xn--bcher-kva.example"}, nullptr, true},
    {"a.b.c.", {"a.b.c"}, nullptr, false},
    {"a.b.c", {"a.b.c."}, nullptr, false},
    {"a.b.c.", {"*.b.c."}, nullptr, true},
    {"anything", {}, nullptr, false},
    {"", {"a"}, "", false},
    // A zero byte inside a certificate name: that name matches nothing,
    // neither the bytes before the zero nor the whole name.
    {"127.0.0.1", {}, "127.0.0.1\0.evil.example", false, 23},
    {"db.example", {"db.example\0.evil.example"sv}, nullptr, false},
    {"db.example\0.evil.example"sv, {"db.example\0.evil.example"sv}, nullptr, false},
    {"a.db.example", {"*.db.example\0.evil"sv}, nullptr, false},
    {"db.example", {"db.example\0"sv, "db.example"}, nullptr, true},
    {"db.example", {}, "db.example\0", false, 11},
};

zqtc::string commonNameOf(const NameCase& c) {
  return c.commonNameLength != 0 ? zqtc::string(c.commonName, c.commonNameLength)
                                 : zqtc::string(c.commonName);
}

TEST(HostNameCheck, Table) {
  for (const NameCase& c : cases) {
    zqtc::vector<zqtc::string> names;
    for (std::string_view n : c.dnsNames) names.push_back(zqtc::string(n.data(), n.size()));
    const zqtc::string commonName = c.commonName != nullptr ? commonNameOf(c) : zqtc::string();
    zqtc::string message;
    EXPECT_EQ(checkHostName(c.host, names.data(), names.size(),
                            c.commonName != nullptr ? &commonName : nullptr, message),
              c.matches)
        << c.host << " / " << message.c_str();
  }
}

TEST(HostNameCheck, StarPassesWithoutCertificateNames) {
  zqtc::string message;
  EXPECT_TRUE(checkHostName("*", nullptr, 0, nullptr, message));
}

TEST(HostNameCheck, MismatchTextListsEveryName) {
  zqtc::string message;
  zqtc::vector<zqtc::string> names;
  names.push_back(zqtc::string("*.b.c"));
  names.push_back(zqtc::string("x.b.c"));
  const zqtc::string other("other");
  EXPECT_FALSE(checkHostName("b.c", names.data(), names.size(), &other, message));
  EXPECT_STREQ(message.c_str(),
               "host name 'b.c' does not match names in certificate: '*.b.c, x.b.c, other'");
  const zqtc::string s1("s1");
  EXPECT_FALSE(checkHostName("s2", nullptr, 0, &s1, message));
  EXPECT_STREQ(message.c_str(), "host name 's2' does not match name in certificate 's1'");
  EXPECT_FALSE(checkHostName("s2", nullptr, 0, nullptr, message));
  EXPECT_STREQ(message.c_str(), "host name 's2' does not match name in certificate ''");
}

// A name with a zero byte stands whole in the text, the zero as "\0", and
// the text holds no zero byte of its own.
TEST(HostNameCheck, MismatchTextShowsAZeroByteEscaped) {
  zqtc::string message;
  zqtc::vector<zqtc::string> names;
  const std::string_view dnsName = "db.example\0.evil.example"sv;
  const std::string_view cn = "127.0.0.1\0.evil"sv;
  names.push_back(zqtc::string(dnsName.data(), dnsName.size()));
  const zqtc::string commonName(cn.data(), cn.size());
  EXPECT_FALSE(checkHostName("db.example", names.data(), names.size(), &commonName, message));
  EXPECT_EQ(std::string(message.data(), message.size()),
            "host name 'db.example' does not match names in certificate: "
            "'db.example\\0.evil.example, 127.0.0.1\\0.evil'");
  EXPECT_FALSE(checkHostName("127.0.0.1", nullptr, 0, &commonName, message));
  EXPECT_EQ(std::string(message.c_str()),
            "host name '127.0.0.1' does not match name in certificate '127.0.0.1\\0.evil'");
}

TEST(HostNameCheck, PatternShapes) {
  EXPECT_TRUE(isWildcardPattern("*.b.c"));
  EXPECT_TRUE(isWildcardPattern("x*.b.c"));
  EXPECT_FALSE(isWildcardPattern("*b.c"));
  EXPECT_FALSE(isWildcardPattern("a.*.b.c"));
  EXPECT_FALSE(isWildcardPattern("*.*.b.c"));
  EXPECT_FALSE(isWildcardPattern("*"));
  EXPECT_TRUE(isIpAddressLiteral("192.168.1.20"));
  EXPECT_TRUE(isIpAddressLiteral("2001:db8::7"));
  EXPECT_FALSE(isIpAddressLiteral("1.example"));
}

}  // namespace
}  // namespace Crypto::SSL
