// The socket channel against small in-process peers for the byte layouts the
// test server does not send (its exchanges with the test server are in
// socket_communication_against_test_server_test.cpp): the settings it reads,
// open, replies refused before anything is allocated, TLS refused before a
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
// to the first request; then it waits for the client to close, or, with
// `closing`, closes at once.
LoopbackPeer::Script answering(Bytes reply, bool closing = false) {
  return [reply, closing](PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(testing::initializationReply());
    (void)c.readPacket();
    c.write(reply);
    if (!closing) c.waitForClose(std::chrono::seconds(3));
  };
}

// What a receive into a 64-byte buffer of the caller, new buffers from
// `allocator`, raised, and whether it left the caller's buffer in place.
struct SmallReceive {
  testing::RaisedError error;
  bool bufferKept;
};
SmallReceive receiveIntoSmall(Channel& channel, zqtc::allocator& allocator) {
  std::uint8_t small[64];
  std::uint8_t* buffer = small;
  std::size_t length = 0;
  std::int64_t time = 0;
  SmallReceive r;
  r.error =
      raisedBy([&] { channel->receive(buffer, sizeof small, length, 3000, time, allocator); });
  r.bufferKept = buffer == small;
  return r;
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
      // The compressed sizes are checked before the packet's buffer is
      // taken, as its header is: a block of 16 bytes announcing the
      // largest packet the default limit accepts cost that packet's 2 GB.
      {"compressed, a block of 16 bytes announcing 2147483591",
       withHeader(withHeader(compressed, 24, 2147483615u), 12, 40), "",
       ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"compressed, a block of 16 bytes announcing 255 * 16 + 1",
       withHeader(withHeader(compressed, 24, 24 + 255 * 16 + 1), 12, 40), "",
       ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"compressed, a block of 0 bytes", withHeader(withHeader(compressed, 24, 1000), 12, 24), "",
       ERR_ORVEX_REPLY_TOO_LARGE().code()},
      {"compressed, a block as long as its body",
       withHeader(withHeader(compressed, 24, 1000), 12, 1000), "",
       ERR_ORVEX_REPLY_TOO_LARGE().code()},
  };
  for (const auto& row : rows) {
    LoopbackPeer peer(answering(row.reply));
    Channel channel(uriFor(peer.port(), row.options));
    channel->open(5000);
    channel.send(commandRequest("PING"));
    AllocationCounter counting;
    const SmallReceive r = receiveIntoSmall(channel, counting);
    EXPECT_EQ(r.error.code, row.code) << row.what << ": " << r.error.message;
    EXPECT_EQ(counting.allocations, 0) << row.what;
    EXPECT_TRUE(r.bufferKept) << row.what;
  }
}

TEST(SocketCommunicationReplies, AFailedBodyReadGivesTheNewBufferBack) {
  Bytes reply = replyPacket(0, 0, 0, Bytes(1000, 7));
  reply.resize(500);  // the peer closes after 500 bytes
  LoopbackPeer peer(answering(reply, true));
  Channel channel(uriFor(peer.port()));
  channel->open(5000);
  channel.send(commandRequest("PING"));
  zqtc::testing::counting_allocator counting;
  const SmallReceive r = receiveIntoSmall(channel, counting);
  EXPECT_EQ(r.error.code, ERR_NETWORK_SOCKET_SHUTDOWN().code());
  EXPECT_EQ(counting.live_blocks(), 0);
  EXPECT_TRUE(r.bufferKept);
}

// A compressed reply whose sizes are plausible gets its buffer only once
// its block is in: a peer that announces a block of 4000 bytes and a body
// of 255 times that, then sends 100 bytes and closes, costs the client
// nothing of that body.
TEST(SocketCommunicationReplies, ACompressedReplysBufferIsTakenOnlyOnceItsBlockIsIn) {
  constexpr std::uint32_t kBlock = 4000;
  Bytes reply = markedCompressed(replyPacket(0, 0, 0, Bytes(100, 7)));
  reply = withHeader(withHeader(reply, 24, 24 + 255 * kBlock), 12, 24 + kBlock);
  LoopbackPeer peer(answering(reply, true));
  Channel channel(uriFor(peer.port()));
  channel->open(5000);
  channel.send(commandRequest("PING"));
  AllocationCounter counting;
  const SmallReceive r = receiveIntoSmall(channel, counting);
  EXPECT_EQ(r.error.code, ERR_NETWORK_SOCKET_SHUTDOWN().code());
  EXPECT_EQ(counting.allocations, 0);
  EXPECT_TRUE(r.bufferKept);
}

TEST(SocketCommunicationReplies, SendWithoutCompressLeavesTheWireLengthAtZero) {
  LoopbackPeer peer(answering(replyPacket(0, 0, 0)));
  Channel channel(uriFor(peer.port()));
  channel->open(5000);
  channel.send(commandRequest("REPORT", 20000), false);
  EXPECT_EQ(channel->getLastWireLength(), 0u);
}

// ---- Packets that arrive together ----

// A peer that answers the initialization request, reads the first request
// and writes `bytes` in two writes, the first `split` bytes (all of them
// when 0) and, a moment later, the rest.
LoopbackPeer::Script writingAfterTheRequest(Bytes bytes, std::size_t split) {
  return [bytes, split](PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(testing::initializationReply());
    (void)c.readPacket();
    const std::size_t first = split == 0 ? bytes.size() : split;
    c.write(bytes.data(), first);
    if (first < bytes.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      c.write(bytes.data() + first, bytes.size() - first);
    }
    c.waitForClose(std::chrono::seconds(3));
  };
}

Bytes joined(std::initializer_list<Bytes> packets) {
  Bytes out;
  for (const Bytes& p : packets) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The socket may hand over more than one packet in one read: each receive
// gives exactly its packet, in the caller's buffer when it is an answer
// that fits and in a new buffer otherwise, and what was read of the next
// packets, or of a packet that went to a new buffer, is not left in the
// caller's buffer (a buffer whose bytes past the reply are neither the
// caller's nor zero holds a second copy of what the server sent).
TEST(SocketCommunicationReplies, PacketsThatArriveTogetherAreEachReceivedWholeAndLeaveNoCopyBehind) {
  constexpr std::size_t kCapacity = 4096;
  constexpr std::uint8_t kCallers = 0xEE;
  const Bytes answer = replyPacket(0, 0, 1, Bytes(16, 0xA1));
  const Bytes next = replyPacket(0, 0, 1, Bytes(40, 0xB2));
  const Bytes skipped = replyPacket(0, 0, 17, Bytes(8, 0x5C));
  const Bytes error = replyPacket(0, 0, 1, Bytes(20, 0xE5), 5);
  const Bytes large = replyPacket(0, 0, 1, Bytes(kCapacity, 0x77));
  const struct {
    const char* what;
    Bytes written;
    std::size_t split;
    std::vector<Bytes> replies;  // what the receives give, in order
    std::vector<bool> fresh;     // whether each comes in a new buffer
  } rows[] = {
      {"an answer alone", answer, 0, {answer}, {false}},
      {"an answer in two pieces", answer, 10, {answer}, {false}},
      {"an answer and the next packet", joined({answer, next}), 0, {answer, next}, {false, false}},
      {"an answer and the next packet's first bytes", joined({answer, next}), answer.size() + 5,
       {answer, next}, {false, false}},
      {"a skipped packet before the answer", joined({skipped, answer}), 0, {answer}, {false}},
      {"an error reply", error, 0, {error}, {true}},
      {"an error reply and an answer", joined({error, answer}), 0, {error, answer}, {true, false}},
      {"an answer larger than the buffer", large, 0, {large}, {true}},
  };
  for (const auto& row : rows) {
    LoopbackPeer peer(writingAfterTheRequest(row.written, row.split));
    Channel channel(uriFor(peer.port()));
    channel->open(5000);
    channel.send(commandRequest("PING"));
    for (std::size_t i = 0; i < row.replies.size(); ++i) {
      std::vector<std::uint8_t> callers(kCapacity, kCallers);
      std::uint8_t* buffer = callers.data();
      std::size_t length = 0;
      std::int64_t time = 0;
      const testing::RaisedError raised = raisedBy([&] {
        channel->receive(buffer, kCapacity, length, 5000, time, zqtc::allocator::get_default());
      });
      ASSERT_EQ(raised.code, 0) << row.what << ", reply " << i << ": " << raised.message;
      const bool fresh = buffer != callers.data();
      EXPECT_EQ(Bytes(buffer, buffer + length), row.replies[i]) << row.what << ", reply " << i;
      EXPECT_EQ(fresh, row.fresh[i]) << row.what << ", reply " << i;
      if (fresh) zqtc::allocator::deallocate(zqtc::allocator::get_default(), buffer);
      std::size_t leftovers = 0;
      for (std::size_t at = fresh ? 0 : length; at < kCapacity; ++at) {
        leftovers += callers[at] != kCallers && callers[at] != 0;
      }
      EXPECT_EQ(leftovers, 0u) << row.what << ", reply " << i;
    }
  }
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
