// The socket channel against the test server over TCP (testserver/README.md):
// open and the initialization exchange, a request and its reply, the
// first-reply check, replies in pieces and skipped packets with a body,
// replies above the limit, a server that closes mid-reply or stalls, abort
// from another thread, and compressed replies and requests.

#include "interfaces/orvex/impl/transport/socket_communication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/scripted_runtime.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "interfaces/orvex/impl/transport/testing/traced_runtime.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::commandRequest;
using testing::PeerProcess;
using testing::raisedBy;
using testing::uriFor;
using Clock = std::chrono::steady_clock;

std::uint32_t u32(const Bytes& b, std::size_t at) {
  return Communication::Protocol::loadUInt32(b.data() + at);
}

// ---- Against the test server ----

class TestServerChannel : public ::testing::Test {
 protected:
  void start(std::vector<std::string> options = {}) {
    server_ = std::make_unique<PeerProcess>("serve", testing::serverArguments(std::move(options)));
    ASSERT_NE(server_->port(), 0) << server_->output();
  }
  std::string uri(const std::string& options = "") const {
    return uriFor(server_->port(), options);
  }
  // A channel to the server, opened.
  std::unique_ptr<Channel> opened(const std::string& options = "") {
    auto channel = std::make_unique<Channel>(uri(options));
    (*channel)->open(5000);
    return channel;
  }
  void SetUp() override { ORVEX_SKIP_UNLESS(testing::testServerMissing()); }

  std::unique_ptr<PeerProcess> server_;
};

TEST_F(TestServerChannel, OpenRunsTheInitializationExchange) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  EXPECT_EQ(channel.initializationReply(), (std::vector<std::uint32_t>{4, 20, 4, 1}));
  EXPECT_EQ(raisedBy([&] { channel->open(5000); }).code,
            ERR_ORVEX_SESSION_ALREADY_CONNECTED().code());
  zqtc::string local(zqtc::allocator::get_default());
  channel->getLocalAddress(local);
  EXPECT_EQ(std::string(local.c_str()), "127.0.0.1");
}

TEST_F(TestServerChannel, OtherInitializationRepliesAreStoredAsTheyCome) {
  // Byte 0, the uint16 at 1-2, byte 3, the uint16 at 4-5; bytes 6-7 unread.
  start({"--init-reply", "FF3412FE785600AA"});
  auto opened_ = opened();
  Channel& channel = *opened_;
  EXPECT_EQ(channel.initializationReply(),
            (std::vector<std::uint32_t>{0xFF, 0x1234, 0xFE, 0x5678}));
}

TEST_F(TestServerChannel, AShortInitializationReplyFailsTheOpen) {
  start({"--init-reply", "041400", "--init-then", "close"});
  Channel channel(uri());
  EXPECT_EQ(raisedBy([&] { channel->open(5000); }).code, ERR_NETWORK_SOCKET_SHUTDOWN().code());
  EXPECT_FALSE(channel->isConnected());
}

TEST_F(TestServerChannel, ARequestAndItsReplyAndTheFirstReplyCheck) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  channel.send(commandRequest("PING"));
  const Bytes reply = channel.receive();
  ASSERT_EQ(reply.size(), 56u);
  EXPECT_EQ(u32(reply, 12), 24u);
  // A later reply with another session id passes.
  channel.send(commandRequest("PING", 0, 7, 1));
  const Bytes second = channel.receive();
  EXPECT_EQ(Communication::Protocol::loadInt64(second.data()), 7);
  EXPECT_EQ(u32(second, 8), 1u);
}

TEST_F(TestServerChannel, AFirstReplyWithASessionIdOrCountIsNotTheServers) {
  start();
  for (const char* command : {"PING SESSION 1", "PING COUNT 3"}) {
    auto opened_ = opened();
    Channel& channel = *opened_;
    channel.send(commandRequest(command));
    EXPECT_EQ(raisedBy([&] { channel.receive(); }).code,
              ERR_ORVEX_CONNECT_NOT_CALDER_SERVER().code())
        << command;
    // The channel is closed now.
    EXPECT_EQ(raisedBy([&] { channel.send(commandRequest("PING")); }).code,
              ERR_ORVEX_SESSION_NOT_CONNECTED().code());
  }
}

TEST_F(TestServerChannel, RepliesInPiecesAndSkippedPacketsWithABody) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  const struct {
    const char* command;
    std::size_t length;
  } rows[] = {
      {"PING PIECES 7", 56},
      {"SIZE 300 PIECES 13", 300},
      {"PING SKIP 1", 56},
      {"PING SKIP 2 BODY 100", 56},
      {"SIZE 1000 SKIP 3 BODY 7", 1000},
      {"SIZE 1000 SKIP 1 BODY 70000", 1000},
  };
  for (const auto& row : rows) {
    channel.send(commandRequest(row.command));
    const Bytes reply = channel.receive();
    EXPECT_EQ(reply.size(), row.length) << row.command;
    // The next exchange starts where it should: the skipped bodies were read.
    channel.send(commandRequest("PING"));
    EXPECT_EQ(channel.receive().size(), 56u) << "after " << row.command;
  }
}

TEST_F(TestServerChannel, RepliesAboveTheLimitAreRefusedAndTheLimitItselfPasses) {
  start();
  auto opened_ = opened("PACKETSIZELIMIT=1048576");
  Channel& channel = *opened_;
  channel.send(commandRequest("SIZE 1048576"));
  EXPECT_EQ(channel.receive(10000, 1024).size(), 1048576u);
  EXPECT_TRUE(channel.tookNewBuffer());
  channel.send(commandRequest("SIZE 1048577"));
  EXPECT_EQ(raisedBy([&] { channel.receive(); }).code, ERR_ORVEX_REPLY_TOO_LARGE().code());
  EXPECT_FALSE(channel->isConnected());
}

TEST_F(TestServerChannel, AnErrorReplyAlwaysArrivesInANewBuffer) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  channel.send(commandRequest("PING"));
  channel.receive();
  channel.send(commandRequest("REPLY error_single"));
  const Bytes reply = channel.receive(10000, 65536);
  EXPECT_TRUE(channel.tookNewBuffer());
  EXPECT_EQ(reply[32 + 12], 5);
  channel.send(commandRequest("SIZE 100"));
  channel.receive(10000, 65536);
  EXPECT_FALSE(channel.tookNewBuffer());
}

TEST_F(TestServerChannel, AServerThatClosesMidReply) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  channel.send(commandRequest("SIZE 5000 CUT 100"));
  EXPECT_EQ(raisedBy([&] { channel.receive(); }).code, ERR_NETWORK_SOCKET_SHUTDOWN().code());
  EXPECT_EQ(raisedBy([&] { channel.receive(); }).code, ERR_ORVEX_SESSION_NOT_CONNECTED().code());
}

TEST_F(TestServerChannel, AStallPastTheReceiveTimeOutEndsWithinItsBound) {
  start();
  for (const char* command : {"STALL", "SIZE 100 DELAY 5000"}) {
    auto opened_ = opened();
    Channel& channel = *opened_;
    channel.send(commandRequest(command));
    const auto start = Clock::now();
    const testing::RaisedError e = raisedBy([&] { channel.receive(1500); });
    const auto took = Clock::now() - start;
    EXPECT_EQ(e.code, ERR_NETWORK_CONNECT_TIMEOUT().code()) << command << e.message;
    EXPECT_GE(took, std::chrono::milliseconds(1400)) << command;
    EXPECT_LT(took, std::chrono::milliseconds(3000)) << command;
  }
}

TEST_F(TestServerChannel, AbortFromAnotherThreadEndsABlockedReceiveWithinASecond) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  channel.send(commandRequest("STALL"));
  std::atomic<bool> received{false};
  testing::RaisedError e;
  Clock::time_point ended;
  std::thread waiting([&] {
    e = raisedBy([&] { channel.receive(-1); });
    ended = Clock::now();
    received = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto aborted = Clock::now();
  channel->abort();
  waiting.join();
  EXPECT_TRUE(received);
  EXPECT_EQ(e.code, ERR_NETWORK_SOCKET_ABORTED().code()) << e.message;
  EXPECT_LT(ended - aborted, std::chrono::milliseconds(1300));
}

TEST_F(TestServerChannel, CompressedRepliesAreDecompressedIntoTheCallersBuffer) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  const struct {
    const char* command;
    std::size_t length;
    bool compressed;
  } rows[] = {
      {"SIZE 10239 AUTO", 10239, false},
      {"SIZE 10240 AUTO", 10240, true},
      {"SIZE 10241 AUTO", 10241, true},
      {"SIZE 200 COMPRESS", 200, true},
      {"SIZE 20000 FILL RANDOM AUTO", 20000, false},
      {"SIZE 300000 FILL ZERO COMPRESS", 300000, true},
  };
  for (const auto& row : rows) {
    channel.send(commandRequest(row.command));
    const Bytes reply = channel.receive(10000, 400000);
    ASSERT_EQ(reply.size(), row.length) << row.command;
    EXPECT_EQ(reply[22] & 2, 0) << row.command;
    EXPECT_EQ(u32(reply, 12), row.length - 32) << row.command;
    if (row.compressed) {
      EXPECT_EQ(channel->getLastWireLength(), u32(reply, 24) + 32) << row.command;
      EXPECT_LT(channel->getLastWireLength(), row.length) << row.command;
    } else {
      EXPECT_EQ(channel->getLastWireLength(), 0u) << row.command;
    }
    // COUNT fill: data byte i is i mod 251.
    if (std::string(row.command).find("FILL") == std::string::npos) {
      for (std::size_t i = 72; i < reply.size(); ++i) {
        ASSERT_EQ(reply[i], (i - 72) % 251) << row.command << " byte " << i;
      }
    }
  }
}

// Keeps the size of the largest block asked of it.
class LargestBlock final : public zqtc::testing::counting_allocator {
 public:
  void* allocate(std::size_t size, const void* caller) noexcept override {
    if (size > largest) largest = size;
    return counting_allocator::allocate(size, caller);
  }
  std::size_t largest = 0;
};

TEST_F(TestServerChannel, BrokenCompressedRepliesAreRefused) {
  start();
  const struct {
    const char* kind;
    std::int32_t code;
  } rows[] = {
      {"equal", ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"zero", ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"above", ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"short", ERR_ORVEX_PACKET_DECOMPRESS_FAILED().code()},
      {"corrupt", ERR_ORVEX_PACKET_DECOMPRESS_FAILED().code()},
      {"huge", ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"long", ERR_ORVEX_PACKET_DECOMPRESS_FAILED().code()},
  };
  for (const auto& row : rows) {
    // The channel's buffers and the reply's come from an allocator that
    // keeps the largest block asked of it: a broken reply of 20,000 bytes
    // costs no block above 32 KB, whatever its header announces (a huge
    // one announces 2 GB; a short one 8 bytes more than it holds).
    LargestBlock allocator;
    Channel channel(uri(), defaultCommunicationRuntime(), allocator);
    channel->open(5000);
    channel.send(commandRequest(std::string("SIZE 20000 BADCOMPRESS ") + row.kind + " CLOSE"));
    EXPECT_EQ(raisedBy([&] { channel.receive(3000, 0); }).code, row.code) << row.kind;
    EXPECT_LE(allocator.largest, 32768u) << row.kind;
  }
}

// "wire=W compressed=C length=L ..." of a REPORT reply.
std::string reportOf(const Bytes& reply) {
  const std::size_t dataAt = 72;
  const std::uint32_t length = u32(reply, 56 + 8);
  return std::string(reinterpret_cast<const char*>(reply.data() + dataAt), length);
}

TEST_F(TestServerChannel, RequestsAreCompressedFromTheThresholdOn) {
  start();
  auto opened_ = opened();
  Channel& channel = *opened_;
  const struct {
    std::size_t length;
    bool compress;
    bool compressed;
  } rows[] = {
      {10232, true, false},  {10240, true, true},  {10248, true, true},
      {10240, false, false}, {200000, true, true},
  };
  for (const auto& row : rows) {
    const Bytes request = commandRequest("REPORT", row.length);
    ASSERT_EQ(request.size(), row.length);
    channel.send(request, row.compress);
    const std::uint64_t wire = channel->getLastWireLength();
    const std::string report = reportOf(channel.receive());
    const std::string expected = std::string("compressed=") + (row.compressed ? "1" : "0") +
                                 " length=" + std::to_string(row.length);
    EXPECT_NE(report.find(expected), std::string::npos) << row.length << ": " << report;
    if (row.compressed) {
      EXPECT_NE(report.find("wire=" + std::to_string(wire) + " "), std::string::npos) << report;
      EXPECT_LE(wire, row.length * 95 / 100);
    } else {
      EXPECT_EQ(wire, 0u);
      EXPECT_NE(report.find("wire=" + std::to_string(row.length) + " "), std::string::npos)
          << report;
    }
  }
}

}  // namespace
}  // namespace ORVEX
