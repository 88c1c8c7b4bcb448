// A physical connection against the test server over TCP: open, logon with
// the SCRIPTED initiator, round trips through the send and receive steps
// with their counters, close; the logon refused before anything is sent;
// the database-name query that the server answers without a DBCONNECTINFO
// part. And the open within its budget against a closed port, a peer that
// never answers the initialization, and a used-up budget; the logon within
// its budget against a server that sends skipped packets without end. The
// connection's block of the set trace with its state and times.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/client_runtime/testing/scripted_logon_initiator.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"
#include "interfaces/orvex/impl/physicalconnection/send_receive_steps.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

constexpr std::uint8_t kPingMessage = 25;
constexpr std::int64_t kLogonSessionId = 1001;  // the test server's default

// The logon of "logon-user" / "logon-password" on an opened session.
std::int32_t logOn(testing::PhysicalSession& s, ReplyPacket& reply, Error& error,
                   testing::ScriptedLogonInitiator& initiator, const ConnectBudget& budget,
                   EncodedString* userOut = nullptr) {
  zqtc::allocator& a = s.runtime.getAllocator();
  EncodedString user("logon-user", ORVEX_StringEncodingType::Ascii, a);
  const EncodedString password("logon-password", ORVEX_StringEncodingType::Ascii, a);
  std::uint8_t cookie[32] = {};
  const std::int32_t rc =
      s.connection->authenticate(user, password, cookie, 0, reply, budget, error, initiator);
  if (userOut != nullptr) userOut->set(user.buffer(), user.byteLength(), user.encoding());
  return rc;
}

// A PING request in a packet of the owner's connection.
void buildPing(testing::PhysicalSession& s, RequestPacket& request, Error& error) {
  ASSERT_EQ(s.owner.packets.getRequestPacket(request, error, 0), 0);
  ASSERT_TRUE(request.Communication::Protocol::RequestPacket::addSegment(kPingMessage).isValid());
}

TEST(PhysicalConnectionAgainstTestServerTest, OpensLogsOnRunsRoundTripsWithTheirCountersAndCloses) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  testing::LogonTestServer server;
  ASSERT_NE(server.port(), 0) << server.output();
  testing::PhysicalSession s(server.port());
  Error error(s.runtime.getAllocator());

  InitializationReplyInfo info;
  ASSERT_EQ(s.connection->open(info, error, s.budget(5000)), 0) << error.getErrorText();
  EXPECT_TRUE(s.connection->isConnected());
  EXPECT_EQ(info.values[0], 4);
  EXPECT_EQ(info.values[1], 20);
  EXPECT_GE(s.connection->getPacketSize(), PhysicalConnection::MIN_PACKET_SIZE);
  EXPECT_TRUE(s.owner.reachability.empty());  // it was reachable before

  ReplyPacket reply;
  testing::ScriptedLogonInitiator initiator;
  EncodedString user(s.runtime.getAllocator());
  ASSERT_EQ(logOn(s, reply, error, initiator, s.budget(5000), &user), 0)
      << error.getErrorCode() << " " << error.getErrorText();
  EXPECT_EQ(s.connection->getSessionId(), kLogonSessionId);
  EXPECT_EQ(reply.getSessionId(), kLogonSessionId);
  EXPECT_EQ(reply.getPhysicalConnectionId(), 1);
  EXPECT_EQ(std::string(user.buffer(), static_cast<std::size_t>(user.byteLength())), "logon-user");
  EXPECT_EQ(server.receivedLines("\"outcome\": \"connected\"").size(), 1u);

  // Two round trips: each request carries the session id and the next
  // packet count, which the server echoes in its reply.
  SendReceiveSteps steps(s.owner.packets, s.runtime.getAllocator());
  const std::int32_t firstCount = s.connection->getReplyPacketCount();
  for (std::int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RequestPacket request(nullptr, s.runtime.getAllocator());
    buildPing(s, request, error);
    RuntimeErrorRecord record;
    std::uint8_t* buffer = nullptr;
    std::uint64_t capacity = 0;
    ASSERT_TRUE(steps.doSend(s.connection, request, error, record, false, buffer, capacity))
        << record.code << " " << record.message;
    EXPECT_EQ(steps.getCurrentPhysicalConnection().get(), s.connection.get());
    EXPECT_TRUE(s.connection->isBusy());
    std::uint64_t length = capacity;
    ASSERT_TRUE(steps.doReceive(*s.connection, buffer, length, record)) << record.message;
    ASSERT_EQ(buffer, request.getBuffer());  // the reply came into the request's buffer
    const P::Packet answer(buffer, static_cast<std::size_t>(length));
    EXPECT_EQ(answer.getSessionId(), kLogonSessionId);
    EXPECT_EQ(answer.getPacketCount(), firstCount + round);
    EXPECT_EQ(length, 56u);  // the PING reply
    steps.clearCurrentPhysicalConnection();
    EXPECT_FALSE(s.connection->isBusy());
  }
  const ProfileCounters& c = steps.counters();
  EXPECT_EQ(c.values[ProfileCounters::SENDS], 2u);
  EXPECT_EQ(c.values[ProfileCounters::RECEIVES], 2u);
  EXPECT_EQ(c.values[ProfileCounters::BYTES_SENT], 2u * 56u);
  EXPECT_EQ(c.values[ProfileCounters::BYTES_RECEIVED], 2u * 56u);
  EXPECT_EQ(c.values[ProfileCounters::WIRE_BYTES_SENT], 2u * 56u);
  EXPECT_EQ(c.values[ProfileCounters::WIRE_BYTES_RECEIVED], 2u * 56u);
  const TransferStatistics& t = s.connection->getStatistics();
  EXPECT_EQ(t.bytesSent, 2u * 56u);
  EXPECT_EQ(t.bytesReceived, 2u * 56u);
  EXPECT_EQ(t.wireBytesSent, 0u);  // counted only with compression
  EXPECT_EQ(t.sendCount, 2);
  EXPECT_EQ(t.receiveCount, 2);
  EXPECT_FALSE(steps.lastCommunicationError().valid);

  s.connection->close();
  EXPECT_FALSE(s.connection->isConnected());
  s.connection->close();  // a second close does nothing
  EXPECT_FALSE(s.connection->isConnected());
}

// The state line of the block and the times after it: its last open and
// close, and its last send and receive only once a trace records them. A
// time stands as "2024-01-02 02:03:04.005000", one not recorded as nothing.
TEST(PhysicalConnectionAgainstTestServerTest, ItsTraceBlockShowsItsStateAndItsTimes) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  testing::LogonTestServer server;
  ASSERT_NE(server.port(), 0) << server.output();
  testing::PhysicalSession s(server.port());
  Error error(s.runtime.getAllocator());
  const auto block = [&s] {
    zqtc::ostringstream out(s.runtime.getAllocator());
    PhysicalConnectionSet::traceConnection(out, *s.connection);
    const std::string text(out.str().c_str());
    return std::regex_replace(text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{15}"), "T");
  };
  const auto has = [](const std::string& text, const char* lines) {
    return text.find(lines) != std::string::npos;
  };
  EXPECT_TRUE(has(block(),
                  "  [DISCONNECTED]\n  CONNECTED AT        : \n"
                  "  DISCONNECTED AT     : \n  LOCATION"))
      << block();

  InitializationReplyInfo info;
  ASSERT_EQ(s.connection->open(info, error, s.budget(5000)), 0) << error.getErrorText();
  std::string text = block();
  EXPECT_TRUE(has(text, "  [CONNECTED]\n  CONNECTED AT        : T\n  LOCATION")) << text;
  {
    testing::CapturedTrace trace(s.runtime, {"SQL"});
    ReplyPacket reply;
    testing::ScriptedLogonInitiator initiator;
    ASSERT_EQ(logOn(s, reply, error, initiator, s.budget(5000)), 0) << error.getErrorText();
    EXPECT_FALSE(has(block(), "LAST SEND TIME"));  // the logon is no send of the session
    SendReceiveSteps steps(s.owner.packets, s.runtime.getAllocator());
    RequestPacket request(nullptr, s.runtime.getAllocator());
    buildPing(s, request, error);
    RuntimeErrorRecord record;
    std::uint8_t* buffer = nullptr;
    std::uint64_t length = 0;
    ASSERT_TRUE(steps.doSend(s.connection, request, error, record, false, buffer, length))
        << record.message;
    EXPECT_TRUE(has(block(), "  HINT ROUTED?        : NO\n  LAST SEND TIME      : T\n"));
    ASSERT_TRUE(steps.doReceive(*s.connection, buffer, length, record)) << record.message;
    steps.clearCurrentPhysicalConnection();
    EXPECT_TRUE(has(block(), "  LAST SEND TIME      : T\n  LAST RECEIVE TIME   : T\n"));
  }

  s.connection->close();
  text = block();
  EXPECT_TRUE(has(text,
                  "  [DISCONNECTED]\n  CONNECTED AT        : T\n"
                  "  DISCONNECTED AT     : T\n  LOCATION"))
      << text;
  ASSERT_EQ(s.connection->open(info, error, s.budget(5000)), 0) << error.getErrorText();
  text = block();
  EXPECT_TRUE(has(text,
                  "  [CONNECTED]\n  CONNECTED AT        : T\n"
                  "  LAST DISCONNECTED AT: T\n  LOCATION"))
      << text;
  s.connection->close();
}

TEST(PhysicalConnectionOpenTest, OpenEndsWithinItsBudgetWithTheErrorOfItsCause) {
  // A peer that takes the initialization request and never answers.
  testing::LoopbackPeer stalled(
      [](testing::PeerConnection& connection) {
        connection.read(14);
        connection.waitForClose();
      },
      2);
  struct Case {
    const char* name;
    std::uint16_t port;
    std::int64_t lengthMs;
    std::int64_t startBackMs;  // the budget started this long ago
    std::int32_t sqlCode;
    const char* text;  // the beginning of the error text
  };
  const Case cases[] = {
      // Runtime error 48 with the socket's error and the address.
      {"closed port", testing::closedPort(), 2000, 0, -10709, "Connection failed (RTE:[89006] "},
      // The transport's connect time-out: runtime error 52.
      {"stalled initialization", stalled.port(), 300, 0, -10709,
       "Connect failed (connect timeout expired)"},
      {"used-up budget", stalled.port(), 100, 200, -10709,
       "Connect failed (connect timeout expired)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PhysicalSession s(c.port);
    Error error(s.runtime.getAllocator());
    InitializationReplyInfo info;
    ConnectBudget budget = s.budget(c.lengthMs);
    budget.startMs -= c.startBackMs;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(s.connection->open(info, error, budget), 1);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    EXPECT_LT(took.count(), c.lengthMs + 1500);
    EXPECT_FALSE(s.connection->isConnected());
    EXPECT_EQ(error.getErrorCode(), c.sqlCode);
    const std::string text = error.getErrorText();
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    if (c.port != stalled.port()) {
      const std::string where = "(127.0.0.1:" + std::to_string(c.port) + "))";
      EXPECT_EQ(text.substr(text.size() - where.size()), where);
    }
    ASSERT_EQ(s.owner.reachability.size(), 1u);
    EXPECT_FALSE(s.owner.reachability[0].second);
    EXPECT_FALSE(s.connection->getLocation()->isReachable());
  }
}

TEST(PhysicalConnectionAgainstTestServerTest, SkippedPacketsWithoutEndDoNotStretchTheLogonBudget) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  constexpr std::int64_t kBudgetMs = 3000;
  for (const char* fault : {"skip@authenticate", "skip@connect"}) {
    SCOPED_TRACE(fault);
    testing::LogonTestServer server({"--fault", fault});
    ASSERT_NE(server.port(), 0) << server.output();
    testing::PhysicalSession s(server.port());
    Error error(s.runtime.getAllocator());
    InitializationReplyInfo info;
    const ConnectBudget budget = s.budget(kBudgetMs);
    ASSERT_EQ(s.connection->open(info, error, budget), 0) << error.getErrorText();
    ReplyPacket reply;
    testing::ScriptedLogonInitiator initiator;
    const auto began = std::chrono::steady_clock::now();
    // (A logon that waited on would end with the server's lifetime.)
    EXPECT_EQ(logOn(s, reply, error, initiator, budget), 1);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    EXPECT_LT(took.count(), kBudgetMs + 1500);
    EXPECT_EQ(error.getErrorCode(), -10709);
    EXPECT_STREQ(error.getErrorText(), "Connect failed (connect timeout expired)");
    // The server sent skipped packets the whole time.
    EXPECT_EQ(server.receivedLines("\"outcome\": \"skip\"").size(), 1u);
  }
}

TEST(PhysicalConnectionAgainstTestServerTest,
     LogonFailsBeforeSendingWhenNotConnectedOrOutOfBudget) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  testing::LogonTestServer server;
  ASSERT_NE(server.port(), 0) << server.output();
  testing::PhysicalSession s(server.port());
  testing::ScriptedLogonInitiator initiator;
  ReplyPacket reply;
  {
    Error error(s.runtime.getAllocator());
    EXPECT_EQ(logOn(s, reply, error, initiator, s.budget(0)), 1);
    EXPECT_EQ(error.getErrorCode(), -10821);  // Session not connected
  }
  Error error(s.runtime.getAllocator());
  InitializationReplyInfo info;
  ASSERT_EQ(s.connection->open(info, error, s.budget(0)), 0) << error.getErrorText();
  ConnectBudget spent = s.budget(50);
  spent.startMs -= 100;
  EXPECT_EQ(logOn(s, reply, error, initiator, spent), 1);
  EXPECT_EQ(error.getErrorCode(), -10709);
  EXPECT_STREQ(error.getErrorText(), "Connect failed (connect timeout expired)");
  EXPECT_TRUE(s.owner.requestedSizes.empty());  // no request was built
  EXPECT_TRUE(server.receivedLines("\"record\": \"authenticate\"").empty());
}

TEST(PhysicalConnectionAgainstTestServerTest,
     DatabaseQueryWithoutDBConnectInfoPartGivesOneAndNoError) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  testing::LogonTestServer server({"--database", "DB1", "--dbconnectinfo-fault", "no-part"});
  ASSERT_NE(server.port(), 0) << server.output();
  testing::PhysicalSession s(server.port());
  Error error(s.runtime.getAllocator());
  InitializationReplyInfo info;
  ASSERT_EQ(s.connection->open(info, error, s.budget(5000)), 0) << error.getErrorText();
  bool isConnected = true;
  std::int32_t port = -1;
  std::string host = "unchanged";
  // The server answers message type 82 with a reply that holds no
  // DBCONNECTINFO part.
  EXPECT_EQ(s.connection->getMasterIndexServerByDBName("DB1", "internal", isConnected, port, host,
                                                       s.runtime.getAllocator(), error),
            1);
  EXPECT_EQ(error.getErrorCount(), 0u);
  EXPECT_FALSE(isConnected);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(host, "unchanged");
  EXPECT_EQ(s.connection->getStatistics().sendCount, 1);  // one request, one reply
  EXPECT_EQ(s.connection->getStatistics().receiveCount, 1);
}

}  // namespace
}  // namespace ORVEX
