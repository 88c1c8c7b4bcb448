// The socket channel against the test server over TCP (testserver/README.md)
// and against small in-process peers for the byte layouts the server does
// not send: the settings it reads, open and the initialization exchange, a
// request and its reply, the first-reply check, replies refused before
// anything is allocated, skipped packets with a body, a server that closes
// mid-reply or stalls, abort from another thread, TLS refused before a
// byte goes out, and the lines the channel writes into the trace.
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
using testing::LoopbackPeer;
using testing::PeerConnection;
using testing::PeerProcess;
using testing::raisedBy;
using testing::replyPacket;
using testing::uriFor;
using Clock = std::chrono::steady_clock;

std::uint32_t u32(const Bytes& b, std::size_t at) {
  return Communication::Protocol::loadUInt32(b.data() + at);
}

// ---- Settings ----

TEST(SocketCommunicationSettings, PacketSizesAndTheirLimits) {
  const struct {
    const char* options;
    std::uint64_t size;
    std::uint64_t limit;
  } rows[] = {
      {"", 1048576, 2147483647},
      {"PACKETSIZE=1000", 1048576, 2147483647},
      {"PACKETSIZE=2097152", 2097152, 2147483647},
      {"PACKETSIZE=2147483648", 1048576, 2147483647},
      {"PACKETSIZELIMIT=500000", 1048576, 1048576},
      {"PACKETSIZE=2097152&PACKETSIZELIMIT=1048576", 2097152, 2097152},
      {"PACKETSIZELIMIT=5000000000", 1048576, 2147483647},
      {"packetsize=-5", 1048576, 2147483647},
      {"PACKETSIZE=abc", 1048576, 2147483647},
  };
  for (const auto& row : rows) {
    Channel channel(uriFor(30015, row.options));
    EXPECT_EQ(channel->getPacketSize(), row.size) << row.options;
    EXPECT_EQ(channel->getPacketSizeLimit(), row.limit) << row.options;
  }
}

TEST(SocketCommunicationSettings, ProxyPortOutsideItsRangeIsRefusedNotCut) {
  const struct {
    const char* value;
    std::uint16_t port;  // 0: refused
  } rows[] = {
      {"1080", 1080}, {" 42", 42},   {"+7", 7},         {"65535", 65535}, {"8080abc", 8080},
      {"0", 0},       {"65536", 0},  {"70000", 0},      {"-1", 0},        {"abc", 0},
      {"", 0},        {"131073", 0}, {"4294967297", 0},
  };
  for (const auto& row : rows) {
    const std::string uri = uriFor(
        30015, std::string("PROXY_HOST=p&PROXY_PORT=") + row.value + "&PROXY_PASSWORD=secret");
    if (row.port != 0) {
      Channel channel(uri);
      EXPECT_EQ(channel->proxySettings().port, row.port) << row.value;
      continue;
    }
    const testing::RaisedError e = raisedBy([&] { Channel channel(uri); });
    EXPECT_EQ(e.code, ERR_ORVEX_INVALID_COMMUNICATIONURI().code()) << row.value;
    // The error quotes the URI with the password masked, and says why.
    EXPECT_EQ(e.message, "Invalid communication URI: " +
                             uriFor(30015, std::string("PROXY_HOST=p&PROXY_PORT=") + row.value +
                                               "&PROXY_PASSWORD=***") +
                             ". PROXY_PORT must be a number from 1 to 65535");
  }
}

TEST(SocketCommunicationSettings, TheLocationGivesHostAndPort) {
  Channel v4(uriFor(30015));
  EXPECT_EQ(std::string(v4->host().c_str()), "127.0.0.1");
  EXPECT_EQ(v4->port(), 30015);
  Channel v6("vexa:remote://[::1]:30041/");
  EXPECT_EQ(std::string(v6->host().c_str()), "::1");
  EXPECT_EQ(v6->port(), 30041);
  Channel noPort("vexa:remote://db1/");
  EXPECT_EQ(noPort->port(), 0);
}

// ---- Open ----

TEST(SocketCommunicationOpen, TimeOutZeroFailsWithoutAnyNetwork) {
  testing::ScriptedRuntime runtime;
  Channel channel(uriFor(30015), runtime);
  EXPECT_EQ(raisedBy([&] { channel->open(0); }).code, ERR_ORVEX_CONNECT_TIMEOUT().code());
  EXPECT_EQ(runtime.factory.lookups, 0);
}

TEST(SocketCommunicationOpen, AConnectThatRunsOutOfTimeIsTheConnectTimeoutOfTheLibrary) {
  // A peer that accepts and never answers the initialization request.
  LoopbackPeer peer([](PeerConnection& c) { c.waitForClose(std::chrono::seconds(5)); });
  Channel channel(uriFor(peer.port()));
  const auto start = Clock::now();
  const testing::RaisedError e = raisedBy([&] { channel->open(700); });
  EXPECT_EQ(e.code, ERR_ORVEX_CONNECT_TIMEOUT().code()) << e.message;
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_FALSE(channel->isConnected());
}

TEST(SocketCommunicationOpen, ARefusedConnectNamesTheAddress) {
  const std::uint16_t port = testing::closedPort();
  Channel channel(uriFor(port));
  const testing::RaisedError e = raisedBy([&] { channel->open(5000); });
  EXPECT_EQ(e.code, ERR_NETWORK_SYSTEM_CALL_FAILED().code());
  EXPECT_NE(e.message.find("'connect'"), std::string::npos) << e.message;
  EXPECT_NE(e.message.find(" {127.0.0.1:" + std::to_string(port) + "}"), std::string::npos)
      << e.message;
}

TEST(SocketCommunicationOpen, TlsAskedForFailsClearlyAndSendsNothingInTheClear) {
  for (const char* option : {"ENCRYPT=TRUE", "sslDatabaseReplication=1"}) {
    Bytes received;
    LoopbackPeer peer([&](PeerConnection& c) { received = c.read(14, std::chrono::seconds(3)); });
    Channel channel(uriFor(peer.port(), option));
    const testing::RaisedError e = raisedBy([&] { channel->open(5000); });
    EXPECT_NE(e.message.find("TLS is not available"), std::string::npos) << option << e.message;
    EXPECT_FALSE(channel->isConnected());
    peer.join();
    EXPECT_TRUE(received.empty()) << option;
  }
}

TEST(SocketCommunicationOpen, AHostileValueCannotSwitchTlsOff) {
  // A password that holds "&ENCRYPT=false", put into the URI by the builder.
  zqtc::string uri(zqtc::allocator::get_default());
  LoopbackPeer peer([](PeerConnection& c) { (void)c.read(14, std::chrono::seconds(3)); });
  uri.append(uriFor(peer.port()).c_str());
  ConnectionURI::appendOption(uri, "ENCRYPT", "TRUE");
  ConnectionURI::appendOption(uri, "PASSWORD", "x&ENCRYPT=false");
  Channel channel(uri.c_str());
  EXPECT_TRUE(channel->getConnectionURI().getBooleanProperty("ENCRYPT", false));
  EXPECT_NE(raisedBy([&] { channel->open(5000); }).message.find("TLS is not available"),
            std::string::npos);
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
  };
  for (const auto& row : rows) {
    auto opened_ = opened();
    Channel& channel = *opened_;
    channel.send(commandRequest(std::string("SIZE 20000 BADCOMPRESS ") + row.kind + " CLOSE"));
    EXPECT_EQ(raisedBy([&] { channel.receive(3000); }).code, row.code) << row.kind;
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

// ---- Replies checked before anything is allocated (in-process peer) ----

// Counts the allocations made on it.
class AllocationCounter final : public zqtc::testing::counting_allocator {
 public:
  void* allocate(std::size_t size, const void* caller) noexcept override {
    ++allocations;
    return counting_allocator::allocate(size, caller);
  }
  int allocations = 0;
};

// A peer that answers the initialization request and then sends `reply`
// to the first request.
LoopbackPeer::Script answering(Bytes reply) {
  return [reply](PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(testing::initializationReply());
    (void)c.readPacket();
    c.write(reply);
    c.waitForClose(std::chrono::seconds(3));
  };
}

Bytes withHeader(Bytes reply, std::size_t at, std::uint32_t value) {
  Communication::Protocol::storeUInt32(reply.data() + at, value);
  return reply;
}

// `reply` with the compressed bit of its packet options set.
Bytes markedCompressed(Bytes reply) {
  reply[22] |= 2;
  return reply;
}

TEST(SocketCommunicationReplies, HeadersThatAnnounceTooMuchOrTooLittleAreRefusedBeforeAllocation) {
  const Bytes plain = replyPacket(0, 0, 0, Bytes(16, 0));
  const Bytes compressed = markedCompressed(plain);
  const struct {
    const char* what;
    Bytes reply;
    const char* options;
    std::int32_t code;
  } rows[] = {
      {"varpart length 16", withHeader(plain, 12, 16), "", ERR_ORVEX_PROTOCOL_ERROR().code()},
      {"varpart length 0", withHeader(plain, 12, 0), "", ERR_ORVEX_PROTOCOL_ERROR().code()},
      {"compressed, wire varpart length 20", withHeader(withHeader(compressed, 24, 1000), 12, 20),
       "", ERR_ORVEX_PROTOCOL_ERROR().code()},
      {"compressed, announced varpart length 8", withHeader(withHeader(compressed, 24, 8), 12, 40),
       "", ERR_ORVEX_PROTOCOL_ERROR().code()},
      {"varpart length 2147483616", withHeader(plain, 12, 2147483616u), "",
       ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"varpart length 0xFFFFFFFF", withHeader(plain, 12, 0xFFFFFFFFu), "",
       ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"one byte above the limit", withHeader(plain, 12, 1048576 - 32 + 1),
       "PACKETSIZELIMIT=1048576", ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"compressed, announced above the limit",
       withHeader(withHeader(compressed, 24, 1048576), 12, 40), "PACKETSIZELIMIT=1048576",
       ERR_ORVEX_REPLY_TOO_LARGE().code()},
  };
  for (const auto& row : rows) {
    LoopbackPeer peer(answering(row.reply));
    Channel channel(uriFor(peer.port(), row.options));
    channel->open(5000);
    channel.send(commandRequest("PING"));
    AllocationCounter counting;
    std::uint8_t small[64];
    std::uint8_t* buffer = small;
    std::size_t length = 0;
    std::int64_t time = 0;
    const testing::RaisedError e =
        raisedBy([&] { channel->receive(buffer, sizeof small, length, 3000, time, counting); });
    EXPECT_EQ(e.code, row.code) << row.what << ": " << e.message;
    EXPECT_EQ(counting.allocations, 0) << row.what;
    EXPECT_EQ(buffer, small) << row.what;
  }
}

TEST(SocketCommunicationReplies, AFailedBodyReadGivesTheNewBufferBack) {
  Bytes reply = replyPacket(0, 0, 0, Bytes(1000, 7));
  reply.resize(500);  // the peer closes after 500 bytes
  LoopbackPeer peer([reply](PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(testing::initializationReply());
    (void)c.readPacket();
    c.write(reply);
  });
  Channel channel(uriFor(peer.port()));
  channel->open(5000);
  channel.send(commandRequest("PING"));
  zqtc::testing::counting_allocator counting;
  std::uint8_t small[64];
  std::uint8_t* buffer = small;
  std::size_t length = 0;
  std::int64_t time = 0;
  EXPECT_EQ(
      raisedBy([&] { channel->receive(buffer, sizeof small, length, 3000, time, counting); }).code,
      ERR_NETWORK_SOCKET_SHUTDOWN().code());
  EXPECT_EQ(counting.live_blocks(), 0);
  EXPECT_EQ(buffer, small);
}

TEST(SocketCommunicationReplies, SendWithoutCompressLeavesTheWireLengthAtZero) {
  LoopbackPeer peer(answering(replyPacket(0, 0, 0)));
  Channel channel(uriFor(peer.port()));
  channel->open(5000);
  channel.send(commandRequest("REPORT", 20000), false);
  EXPECT_EQ(channel->getLastWireLength(), 0u);
}

// ---- Trace ----

// A peer that answers the initialization request and keeps every request
// it reads until the client closes.
LoopbackPeer::Script keeping(std::vector<Bytes>& requests) {
  return [&requests](PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(testing::initializationReply());
    for (Bytes packet = c.readPacket(); packet.size() >= 32; packet = c.readPacket()) {
      requests.push_back(packet);
    }
  };
}

std::string noise(std::size_t n) {
  std::mt19937 random(7);
  std::string out(n, ' ');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

TEST(SocketCommunicationTrace, EachCompressionWritesItsOutcomeIntoThePacketTrace) {
  std::vector<Bytes> requests;
  LoopbackPeer peer(keeping(requests));
  testing::TemporaryDirectory dir;
  testing::TracedRuntime runtime(dir.file("packet.prt"),
                                 traceLevelBits(TRACE_SHIFT_PACKET, TRACE_LEVEL_DEBUG));
  {
    Channel channel(uriFor(peer.port()), runtime);
    channel->open(5000);
    channel.send(commandRequest("REPORT", 10232), true);  // below the threshold: no line
    channel.send(commandRequest("REPORT", 10240), true);
    channel.send(commandRequest(noise(20000)), true);
    channel.send(commandRequest("REPORT", 10240), false);  // not asked for: no line
  }
  peer.join();
  ASSERT_EQ(requests.size(), 4u);
  // The lines tell what went on the wire: the compressed request's varpart
  // length, and the rate in the stream's default format.
  const std::uint32_t wireVarpart = u32(requests[1], 12);
  std::ostringstream rate;
  rate << 10240.0 / (wireVarpart + 32);
  EXPECT_EQ(runtime.finish(),
            "REQUEST COMPRESSED PACKET UNCOMPRESSED VARPARTLENGTH: 10208\n"
            "COMPRESSED VARPARTLENGTH: " +
                std::to_string(wireVarpart) + "\n(PACKET COMPRESSION RATE: " + rate.str() +
                ")\n"
                "WARNING: COMPRESSION FAILED - LIKELY DUE TO UNCOMPRESSIBLE DATA\n\n");
  EXPECT_EQ(requests[2][22] & 2, 0);
}

TEST(SocketCommunicationTrace, ARefusedReplyTracesItsSizes) {
  const Bytes plain = replyPacket(0, 0, 0, Bytes(16, 0));
  const Bytes compressed = markedCompressed(plain);
  const struct {
    const char* what;
    Bytes reply;
    std::string lines;
  } rows[] = {
      {"one byte above the limit", withHeader(plain, 12, 1048576 - 32 + 1),
       ">SocketCommunication::receive\nvarpartlength=1048545\ntotalsize=1048577\n"
       "m_packetsizelimit=1048576\n<\n"},
      {"compressed into as many bytes as it has",
       withHeader(withHeader(compressed, 24, 40), 12, 40),
       ">SocketCommunication::receiveAndDecompressBody\ncompressedvarpartlength=16\n"
       "m_packetsizelimit=1048576\n<\n<\n"},
  };
  for (const auto& row : rows) {
    LoopbackPeer peer(answering(row.reply));
    testing::TemporaryDirectory dir;
    testing::TracedRuntime runtime(dir.file("refused.prt"), testing::METHOD_AND_DEBUG);
    {
      Channel channel(uriFor(peer.port(), "PACKETSIZELIMIT=1048576"), runtime);
      channel->open(5000);
      channel.send(commandRequest("PING"));
      EXPECT_EQ(raisedBy([&] { channel.receive(3000); }).code, ERR_ORVEX_REPLY_TOO_LARGE().code())
          << row.what;
    }
    const std::string body = runtime.finish();
    EXPECT_NE(body.find(row.lines), std::string::npos) << row.what << ":\n" << body;
  }
}

}  // namespace
}  // namespace ORVEX
