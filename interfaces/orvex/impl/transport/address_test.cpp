// Name resolution into Address: the policies as a table over a resolver
// that answers IPv6 and IPv4 addresses in a chosen order, the IPv4-mapped
// prefix, the family asked for, and an unknown host with the resolver's
// code and text.
#include "interfaces/orvex/impl/transport/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/scripted_runtime.h"

namespace Network {
namespace {

using ORVEX::testing::addressOf;

// Every address the Address tries, in order, as "host:port".
std::vector<std::string> tried(Address& address) {
  std::vector<std::string> out;
  do {
    out.push_back(std::string(address.currentText().c_str()) + ":" +
                  std::to_string(address.currentPort()));
  } while (address.resolveNext());
  return out;
}

TEST(ResolvePolicy, TextsInAnyCase) {
  const struct {
    const char* text;
    ResolvePolicy policy;
  } rows[] = {
      {"FirstPreferIPv4", ResolvePolicy::FirstPreferIPv4},
      {"firstpreferipv6", ResolvePolicy::FirstPreferIPv6},
      {"ALL", ResolvePolicy::All},
      {"ipv6first", ResolvePolicy::IPv6First},
      {"ipv4only", ResolvePolicy::IPv4Only},
      {"IPv6Only", ResolvePolicy::IPv6Only},
      {"IPv4", ResolvePolicy::IPv4First},
      {"", ResolvePolicy::IPv4First},
      {nullptr, ResolvePolicy::IPv4First},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parseResolvePolicy(row.text), row.policy) << (row.text ? row.text : "(null)");
  }
}

TEST(AddressResolution, PoliciesOrderAndKeepTheResolvedAddresses) {
  ORVEX::testing::ScriptedRuntime runtime;
  runtime.factory.hosts["mixed"] = {addressOf("::1", 30015), addressOf("127.0.0.1", 30015),
                                    addressOf("::2", 30015), addressOf("127.0.0.2", 30015)};
  runtime.factory.hosts["v4"] = {addressOf("127.0.0.1", 30015), addressOf("127.0.0.2", 30015)};
  const struct {
    ResolvePolicy policy;
    const char* host;
    std::vector<std::string> expected;
  } rows[] = {
      {ResolvePolicy::IPv4First,
       "mixed",
       {"127.0.0.1:30015", "127.0.0.2:30015", "::1:30015", "::2:30015"}},
      {ResolvePolicy::IPv6First,
       "mixed",
       {"::1:30015", "::2:30015", "127.0.0.1:30015", "127.0.0.2:30015"}},
      {ResolvePolicy::All,
       "mixed",
       {"::1:30015", "127.0.0.1:30015", "::2:30015", "127.0.0.2:30015"}},
      {ResolvePolicy::FirstPreferIPv4, "mixed", {"127.0.0.1:30015"}},
      {ResolvePolicy::FirstPreferIPv6, "mixed", {"::1:30015"}},
      {ResolvePolicy::FirstPreferIPv6, "v4", {"127.0.0.1:30015"}},
      {ResolvePolicy::IPv4Only, "v4", {"127.0.0.1:30015", "127.0.0.2:30015"}},
  };
  for (const auto& row : rows) {
    Address address(runtime.item(), row.policy, row.host, 30015);
    EXPECT_EQ(tried(address), row.expected) << static_cast<int>(row.policy);
  }
}

TEST(AddressResolution, TheFamilyAskedForAndTheServiceText) {
  ORVEX::testing::ScriptedRuntime runtime;
  {
    Address address(runtime.item(), ResolvePolicy::IPv4Only, "127.0.0.1", 0);
    EXPECT_EQ(runtime.factory.lastFamily, platform::address_family::ipv4);
    EXPECT_EQ(address.currentPort(), 0);
  }
  {
    Address address(runtime.item(), ResolvePolicy::IPv6Only, "::1", 30015);
    EXPECT_EQ(runtime.factory.lastFamily, platform::address_family::ipv6);
    EXPECT_EQ(std::string(address.currentText().c_str()), "::1");
  }
  Address any(runtime.item(), ResolvePolicy::All, "localhost", 1);
  EXPECT_EQ(runtime.factory.lastFamily, platform::address_family::unspecified);
}

TEST(AddressResolution, TheIPv4MappedPrefixIsResolvedAsTheIPv4Address) {
  ORVEX::testing::ScriptedRuntime runtime;
  const struct {
    const char* host;
    const char* resolved;  // null: the resolver refuses the text
  } rows[] = {
      {"::FFFF:127.0.0.1", "127.0.0.1"},
      {"::ffff:127.1.2.3", "127.1.2.3"},
      {"::ffff:127.0.0", nullptr},
      {"::ffff:0127.0.0.1", nullptr},
  };
  for (const auto& row : rows) {
    const ORVEX::testing::RaisedError e = ORVEX::testing::raisedBy([&] {
      Address address(runtime.item(), ResolvePolicy::IPv4Only, row.host, 5);
      EXPECT_EQ(std::string(address.currentText().c_str()), row.resolved) << row.host;
    });
    if (row.resolved == nullptr) {
      EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_HOSTNAME_LOOKUP_ERROR().code()) << row.host;
    } else {
      EXPECT_EQ(e.code, 0) << row.host << ": " << e.message;
    }
  }
}

TEST(AddressResolution, AnUnknownHostCarriesTheResolversCodeAndText) {
  ORVEX::testing::ScriptedRuntime runtime;
  const ORVEX::testing::RaisedError e = ORVEX::testing::raisedBy([&] {
    Address address(runtime.item(), ResolvePolicy::IPv4First, "no-such-host.invalid", 30015);
  });
  EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_HOSTNAME_LOOKUP_ERROR().code());
  EXPECT_EQ(e.message.rfind("Cannot resolve host name 'no-such-host.invalid' rc=-", 0), 0u)
      << e.message;
  EXPECT_EQ(e.message.find('\n'), std::string::npos);
}

TEST(AddressText, NumericTextsOfEveryFamily) {
  zqtc::allocator& heap = zqtc::allocator::get_default();
  EXPECT_EQ(std::string(Address::numericText(addressOf("10.1.2.3", 1), heap).c_str()), "10.1.2.3");
  EXPECT_EQ(std::string(Address::numericText(addressOf("fe80::1", 1), heap).c_str()), "fe80::1");
  platform::socket_address unix;
  unix.bytes[0] = 1;  // AF_UNIX on this platform's little-endian family field
  unix.length = 2;
  EXPECT_EQ(std::string(Address::numericText(unix, heap).c_str()), "<Unknown sa_family 1>");
}

}  // namespace
}  // namespace Network
