// The real proxies (microsocks, dante-server, tinyproxy, the test server's
// SOCKS5 peer with the token method) in front of the test server.

#include "interfaces/orvex/impl/transport/proxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "interfaces/orvex/impl/transport/testing/traced_runtime.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::commandRequest;
using testing::PeerProcess;
using testing::raisedBy;
using testing::uriFor;

// The URI of a channel to 127.0.0.1:`target` through the proxy at
// `proxyPort`, with further options.
std::string throughProxy(std::uint16_t target, std::uint16_t proxyPort,
                         const std::string& options = "") {
  return uriFor(target, "PROXY_HOST=127.0.0.1&PROXY_PORT=" + std::to_string(proxyPort) +
                            (options.empty() ? "" : "&" + options));
}

// ---- The real peers in front of the test server ----

class RealProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("peers.py"));
    server_ = std::make_unique<PeerProcess>("serve", testing::serverArguments());
    ASSERT_NE(server_->port(), 0) << server_->output();
  }
  // A credentials file of the peers in the server's directory.
  std::string credentials(const std::string& json) {
    const std::string path = server_->directory().file("credentials.json");
    std::ofstream(path) << json;
    return path;
  }
  std::unique_ptr<PeerProcess> peer(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = arguments;
    all.push_back("--lifetime");
    all.push_back("60");
    auto p = std::make_unique<PeerProcess>(
        arguments[0] == "socks" ? "socks_peer" : "peers",
        arguments[0] == "socks" ? std::vector<std::string>(all.begin() + 1, all.end()) : all);
    return p;
  }
  // Opens a channel through the proxy and runs one round trip.
  testing::RaisedError roundTrip(std::uint16_t proxyPort, const std::string& options,
                                 std::uint16_t target = 0) {
    return raisedBy([&] {
      Channel channel(throughProxy(target != 0 ? target : server_->port(), proxyPort, options));
      channel->open(10000);
      channel.send(commandRequest("SIZE 20000 COMPRESS"));
      const Bytes reply = channel.receive();
      EXPECT_EQ(reply.size(), 20000u);
    });
  }

  std::unique_ptr<PeerProcess> server_;
};

TEST_F(RealProxy, Microsocks) {
  if (!testing::programInstalled("microsocks")) GTEST_SKIP() << "microsocks is not installed";
  auto open = peer({"microsocks"});
  ASSERT_NE(open->port(), 0) << open->output();
  EXPECT_EQ(roundTrip(open->port(), "").code, 0);
  EXPECT_EQ(roundTrip(open->port(), "", testing::closedPort()).code,
            ERR_NETWORK_PROXY_CONNECT_CONN_REFUSED().code());
  auto closed = peer({"microsocks", "--credentials-file",
                      credentials(R"({"user": "alice", "password": "s3cret"})")});
  ASSERT_NE(closed->port(), 0) << closed->output();
  EXPECT_EQ(roundTrip(closed->port(), "PROXY_USERID=alice&PROXY_PASSWORD=s3cret").code, 0);
  EXPECT_EQ(roundTrip(closed->port(), "PROXY_USERID=alice&PROXY_PASSWORD=wrong").code,
            ERR_NETWORK_PROXY_AUTH_USERPASS_REJECT().code());
}

TEST_F(RealProxy, Dante) {
  if (!testing::programInstalled("danted")) GTEST_SKIP() << "dante-server is not installed";
  const std::uint16_t blocked = testing::closedPort();
  auto none = peer({"danted", "--methods", "none", "--block-port", std::to_string(blocked)});
  ASSERT_NE(none->port(), 0) << none->output();
  EXPECT_EQ(roundTrip(none->port(), "").code, 0);
  EXPECT_EQ(roundTrip(none->port(), "", blocked).code, ERR_NETWORK_PROXY_CONNECT_RULESET().code());
  EXPECT_EQ(roundTrip(none->port(), "", testing::closedPort()).code,
            ERR_NETWORK_PROXY_CONNECT_CONN_REFUSED().code());
  auto username = peer({"danted", "--methods", "username"});
  ASSERT_NE(username->port(), 0) << username->output();
  EXPECT_EQ(roundTrip(username->port(), "PROXY_USERID=nobody-here&PROXY_PASSWORD=x").code,
            ERR_NETWORK_PROXY_AUTH_USERPASS_REJECT().code());
}

TEST_F(RealProxy, Tinyproxy) {
  if (!testing::programInstalled("tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed";
  const std::uint16_t closed = testing::closedPort();
  auto proxy = peer({"tinyproxy", "--credentials-file",
                     credentials(R"({"user": "alice", "password": "s3cret"})"), "--connect-port",
                     std::to_string(server_->port()), "--connect-port", std::to_string(closed)});
  ASSERT_NE(proxy->port(), 0) << proxy->output();
  EXPECT_EQ(roundTrip(proxy->port(), "proxyHttp=1&PROXY_USERID=alice&PROXY_PASSWORD=s3cret").code,
            0);
  const testing::RaisedError wrong =
      roundTrip(proxy->port(), "proxyHttp=1&PROXY_USERID=alice&PROXY_PASSWORD=wrong");
  EXPECT_EQ(wrong.code, ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL().code());
  EXPECT_NE(wrong.message.find("[401 : "), std::string::npos) << wrong.message;
  const testing::RaisedError port = roundTrip(
      proxy->port(), "proxyHttp=1&PROXY_USERID=alice&PROXY_PASSWORD=s3cret", testing::closedPort());
  EXPECT_NE(port.message.find("[403 : "), std::string::npos) << port.message;
  const testing::RaisedError down =
      roundTrip(proxy->port(), "proxyHttp=1&PROXY_USERID=alice&PROXY_PASSWORD=s3cret", closed);
  EXPECT_NE(down.message.find("[500 : "), std::string::npos) << down.message;
}

TEST_F(RealProxy, TheTestServersSocksPeerWithTheTokenMethod) {
  auto token = peer(
      {"socks", "--credentials-file", credentials(R"({"token": "tok-123", "location": "YS5i"})")});
  ASSERT_NE(token->port(), 0) << token->output();
  EXPECT_EQ(
      roundTrip(token->port(), "PROXY_USERID=tok-123&PROXY_PASSWORD=pw&PROXY_NIMBO_ACCOUNT=a.b")
          .code,
      0);
  EXPECT_EQ(roundTrip(token->port(), "PROXY_USERID=tok-123&PROXY_PASSWORD=YS5i").code, 0);
  EXPECT_EQ(roundTrip(token->port(), "PROXY_USERID=other&PROXY_PASSWORD=YS5i").code,
            ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_REJECT().code());
  for (const int code : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    auto refusing = peer({"socks", "--method", "0", "--reply-code", std::to_string(code)});
    ASSERT_NE(refusing->port(), 0) << refusing->output();
    const testing::RaisedError e = roundTrip(refusing->port(), "");
    EXPECT_EQ(e.code, code <= 8 ? 89130 + code : ERR_NETWORK_PROXY_CONNECT_FAIL().code()) << code;
  }
  auto version = peer({"socks", "--method", "0", "--version-byte", "4"});
  EXPECT_EQ(roundTrip(version->port(), "").code, ERR_NETWORK_PROXY_NOTSOCKSV5().code());
  auto unsupported = peer({"socks", "--method", "255"});
  EXPECT_EQ(roundTrip(unsupported->port(), "").code, ERR_NETWORK_PROXY_AUTH_UNSUPPORTED().code());
}

}  // namespace
}  // namespace ORVEX
