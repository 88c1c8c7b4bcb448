// WebSocket channels over the test server's WebSocket bridge
// (python3-websockets) and its fault peer (frames written by hand): the
// round trip, frames larger than the packet size up to the limit, a flood
// cut off at the limit, an empty data frame that ends nothing, a close
// frame, pings both ways, a status other than 101, and the WebSocket through
// tinyproxy's CONNECT tunnel.

#include "interfaces/orvex/impl/transport/web_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/default_heap.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/scripted_runtime.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "interfaces/orvex/impl/transport/testing/traced_runtime.h"
#include "interfaces/orvex/impl/transport/web_socket_frames.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::commandRequest;
using testing::PeerProcess;
using testing::raisedBy;
using testing::uriFor;
using Clock = std::chrono::steady_clock;

using testing::defaultHeap;

// ---- The test server's bridge and fault peer ----

class WebSocketChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("websocket_faults.py"));
    if (!testing::pythonHas("websockets")) GTEST_SKIP() << "python3-websockets is not installed";
  }
  // The fault peer with `fault`; with `log`, logging its events there.
  std::unique_ptr<PeerProcess> faults(const std::vector<std::string>& fault,
                                      const std::string& log = "") {
    std::vector<std::string> args = {"--lifetime", "900"};
    if (!log.empty()) args.insert(args.end(), {"--log", log});
    args.push_back("--fault");
    args.insert(args.end(), fault.begin(), fault.end());
    auto peer = std::make_unique<PeerProcess>("websocket_faults", args);
    EXPECT_NE(peer->port(), 0) << peer->output();
    return peer;
  }
  std::unique_ptr<PeerProcess> logged(const std::vector<std::string>& fault, std::string& log) {
    log = logs_.file("log" + std::to_string(++logCount_));
    return faults(fault, log);
  }
  static std::string read(const std::string& path) { return testing_support::readWholeFile(path); }
  // Waits (bounded) until `needle` shows in the file at `path`.
  static bool waitFor(const std::string& path, const std::string& needle,
                      std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto until = Clock::now() + bound;
    while (Clock::now() < until) {
      if (read(path).find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static std::string ws(std::uint16_t port, const std::string& options = "") {
    return uriFor(port, "WEBSOCKETURL=/calder" + (options.empty() ? "" : "&" + options));
  }

  testing::TemporaryDirectory logs_;
  int logCount_ = 0;
};

TEST_F(WebSocketChannel, RoundTripsThroughTheBridge) {
  PeerProcess server("serve", testing::serverArguments());
  ASSERT_NE(server.port(), 0) << server.output();
  PeerProcess bridge("websocket_bridge",
                     {"--target-port", std::to_string(server.port()), "--lifetime", "900"});
  ASSERT_NE(bridge.port(), 0) << bridge.output();
  Channel channel(ws(bridge.port()));
  channel->open(10000);
  std::uint32_t values[4];
  channel->getInitializationReply(values);
  EXPECT_EQ(values[1], 20u);
  zqtc::string local(defaultHeap());
  channel->getLocalAddress(local);
  EXPECT_EQ(std::string(local.c_str()), "127.0.0.1");
  const struct {
    const char* command;
    std::size_t length;
  } rows[] = {
      {"PING", 56},
      {"SIZE 10240 COMPRESS", 10240},
      {"SIZE 2000000", 2000000},
      {"PING SKIP 2 BODY 50", 56},
  };
  for (const auto& row : rows) {
    channel.send(commandRequest(row.command));
    EXPECT_EQ(channel.receive(10000, 1 << 21).size(), row.length) << row.command;
  }
  channel.send(commandRequest("REPORT", 300000), true);
  EXPECT_EQ(channel.receive().size() > 56, true);
}

TEST_F(WebSocketChannel, AnEmptyDataFrameIsAFrameNotAClose) {
  auto peer = faults({"empty-frame"});
  Channel channel(ws(peer->port()));
  channel->open(10000);
  for (const char* command : {"PING", "SIZE 5000", "PING"}) {
    channel.send(commandRequest(command));
    EXPECT_NO_THROW(channel.receive(5000)) << command;
  }
}

TEST_F(WebSocketChannel, FramesUpToThePacketSizeLimitAreAccepted) {
  {
    auto peer = faults({"oversized", "3000000"});
    Channel channel(ws(peer->port()));
    channel->open(10000);
    channel.send(commandRequest("PING"));
    EXPECT_EQ(channel.receive(10000, 1 << 22).size(), 3000000u);
  }
  auto peer = faults({"oversized", "1048600"});
  Channel channel(ws(peer->port(), "PACKETSIZELIMIT=1048576"));
  channel->open(10000);
  channel.send(commandRequest("PING"));
  const testing::RaisedError e = raisedBy([&] { channel.receive(10000); });
  EXPECT_EQ(e.code, ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT().code()) << e.message;
  EXPECT_EQ(e.message, "WebSocket recv failed, socket has been disconnected");
}

TEST_F(WebSocketChannel, APeerThatFloodsTheQueueIsCutOffAtThePacketSizeLimit) {
  // 100 copies of a 60,000-byte reply while the client reads none: the
  // queue takes what fits into 1 MiB and the receiving thread stops
  // reading there.
  auto peer = faults({"flood", "100"});
  testing::ScriptedRuntime runtime;
  Network::SimpleClientWebSocket socket(runtime.item(), 1 << 20, 10000, 0, "/calder",
                                        Network::ProxySettings(defaultHeap()), "127.0.0.1",
                                        peer->port(), Network::ResolvePolicy::IPv4First);
  std::int64_t time = 0;
  socket.setTimeout(10000);
  socket.send(SocketCommunication::INITIALIZATION_REQUEST,
              sizeof SocketCommunication::INITIALIZATION_REQUEST, time);
  std::uint8_t init[8];
  ASSERT_EQ(socket.recv(init, sizeof init, false, time), sizeof init);
  const Bytes request = commandRequest("SIZE 60000 PLAIN");
  socket.send(request.data(), request.size(), time);
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (!socket.receivingEnded() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(socket.receivingEnded());
  std::uint8_t header[56];
  const testing::RaisedError e = raisedBy([&] { socket.recv(header, sizeof header, false, time); });
  EXPECT_EQ(e.code, ERR_ORVEX_REPLY_TOO_LARGE().code()) << e.message;
  EXPECT_EQ(e.message, "Server reply packet too large (more than PACKETSIZELIMIT)");
}

TEST_F(WebSocketChannel, ACloseFrameEndsTheChannel) {
  auto peer = faults({"close"});
  Channel channel(ws(peer->port()));
  channel->open(10000);
  channel.send(commandRequest("PING"));
  EXPECT_EQ(raisedBy([&] { channel.receive(10000); }).code,
            ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT().code());
  EXPECT_FALSE(channel->isConnected());
}

TEST_F(WebSocketChannel, AStatusOtherThan101FailsTheOpen) {
  for (const char* status : {"403", "200", "426"}) {
    auto peer = faults({"status", status});
    Channel channel(ws(peer->port()));
    const testing::RaisedError e = raisedBy([&] { channel->open(10000); });
    EXPECT_EQ(e.code, ERR_NETWORK_WEBSOCKET_ERROR().code()) << status;
    EXPECT_NE(e.message.find(std::string("HTTP/1.1 ") + status), std::string::npos) << e.message;
  }
}

TEST_F(WebSocketChannel, PingsAreAnsweredWithTheirPayloadAndAQuietLineIsPinged) {
  for (const char* payload : {"0102030405", ""}) {
    std::string log;
    auto peer = logged({"ping", payload}, log);
    Channel channel(ws(peer->port()));
    channel->open(10000);
    channel.send(commandRequest("PING"));
    EXPECT_EQ(channel.receive(10000).size(), 56u);
    EXPECT_TRUE(waitFor(log, std::string("\"opcode\": 10, \"length\": ") +
                                 std::to_string(std::strlen(payload) / 2) + ", \"payload\": \"" +
                                 payload + "\""))
        << read(log);
  }
  std::string log;
  auto peer = logged({"none"}, log);
  Channel channel(ws(peer->port(), "WEBSOCKETPINGTIMEOUT=300"));
  channel->open(10000);
  EXPECT_TRUE(waitFor(log, "\"opcode\": 9, \"length\": 1")) << read(log);
  channel.send(commandRequest("PING"));
  EXPECT_EQ(channel.receive(10000).size(), 56u);
}

TEST_F(WebSocketChannel, ThroughTinyproxysConnectTunnel) {
  if (!testing::programInstalled("tinyproxy")) GTEST_SKIP() << "tinyproxy is not installed";
  auto peer = faults({"none"});
  const std::string credentials = peer->directory().file("credentials.json");
  std::ofstream(credentials) << R"({"user": "alice", "password": "s3cret"})";
  PeerProcess proxy("peers", {"tinyproxy", "--credentials-file", credentials, "--connect-port",
                              std::to_string(peer->port()), "--lifetime", "900"});
  ASSERT_NE(proxy.port(), 0) << proxy.output();
  // proxyHttp is not set: the WebSocket takes the proxy as an HTTP proxy.
  Channel channel(
      ws(peer->port(), "PROXY_HOST=127.0.0.1&PROXY_PORT=" + std::to_string(proxy.port()) +
                           "&PROXY_USERID=alice&PROXY_PASSWORD=s3cret"));
  channel->open(10000);
  channel.send(commandRequest("SIZE 4000"));
  EXPECT_EQ(channel.receive().size(), 4000u);
}

}  // namespace
}  // namespace ORVEX
