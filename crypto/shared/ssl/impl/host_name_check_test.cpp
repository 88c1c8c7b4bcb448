#include "crypto/shared/ssl/host_name_check.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "zqt/base/vector.h"

namespace Crypto::SSL {
namespace {

struct NameCase {
  const char* host;
  std::initializer_list<const char*> dnsNames;
  const char* commonName;  // null: none
  bool matches;
};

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
};

TEST(HostNameCheck, Table) {
  for (const NameCase& c : cases) {
    zqtc::vector<zqtc::string> names;
    for (const char* n : c.dnsNames) names.push_back(zqtc::string(n));
    zqtc::string message;
    EXPECT_EQ(checkHostName(c.host, names.data(), names.size(), c.commonName, message), c.matches)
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
  EXPECT_FALSE(checkHostName("b.c", names.data(), names.size(), "other", message));
  EXPECT_STREQ(message.c_str(),
               "host name 'b.c' does not match names in certificate: '*.b.c, x.b.c, other'");
  EXPECT_FALSE(checkHostName("s2", nullptr, 0, "s1", message));
  EXPECT_STREQ(message.c_str(), "host name 's2' does not match name in certificate 's1'");
  EXPECT_FALSE(checkHostName("s2", nullptr, 0, nullptr, message));
  EXPECT_STREQ(message.c_str(), "host name 's2' does not match name in certificate ''");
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
