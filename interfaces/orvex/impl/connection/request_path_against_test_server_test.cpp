// The request path of a connected logical connection against the test
// server system: a round trip through sqlaexecute on the primary, the send
// now / receive later form, and the failures of a transfer: a reply cut
// short, a stall ended by the communication time-out, a session the
// server dropped between two requests (reconnected, the next request on
// the new session), a request on the primary after its sessions were
// released (reconnected before it is sent), a reply that answers another
// request (a server that answered one twice: the session ends, in both
// forms); the drop of a statement asked for while a reply is received goes
// out once that reply is in, in both forms.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX {
namespace {

constexpr std::uint8_t kExecuteDirect =
    static_cast<std::uint8_t>(Communication::Protocol::MessageType::EXECUTEDIRECT);

// Each request and its reply are in the packet trace while the PACKET
// category is traced, and neither once only another category is.
TEST(RequestPathAgainstTestServer, ThePacketTraceShowsRequestAndReplyWhileItIsOn) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  std::string on;
  std::string off;
  {
    testing::CapturedTrace trace(t.runtime(), {"PACKET"});
    ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
    on = trace.text();
  }
  {
    testing::CapturedTrace trace(t.runtime(), {"SQL"});
    ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
    off = trace.text();
  }
  EXPECT_NE(on.find("<REQUEST>"), std::string::npos) << on.substr(0, 2000);
  EXPECT_NE(on.find("<REPLY>"), std::string::npos) << on.substr(0, 2000);
  EXPECT_EQ(off.find("<REQUEST>"), std::string::npos) << off.substr(0, 2000);
  EXPECT_EQ(off.find("<REPLY>"), std::string::npos) << off.substr(0, 2000);
}

TEST(RequestPathAgainstTestServer, RoundTripsOnThePrimaryAndInTwoSteps) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const std::int32_t anchor = t.c.getAnchorConnectionId();

  ASSERT_EQ(t.execute("PING", REQUEST_RECORDS_LAST_EXECUTE), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.reply.getPhysicalConnectionId(), anchor);
  EXPECT_TRUE(t.reply.getFirstSegment(&t.c).isValid());
  EXPECT_EQ(t.c.settings().lastExecuteConnectionId, anchor);
  EXPECT_FALSE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
  // The reply came in the connection's own request buffer and gives it back.
  EXPECT_EQ(t.reply.getBufferLender(), t.c.asPacketConnection());

  // A reply larger than the request's buffer arrives in a buffer of its own.
  ASSERT_EQ(t.execute("SIZE 2000000"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.reply.getSize(), 2000000u);
  EXPECT_EQ(t.reply.getBufferLender(), nullptr);

  RequestPacket request(nullptr, t.c.getAllocator());
  ASSERT_TRUE(testing::buildCommandRequest(t.c, request, t.error, "PING"));
  const std::uint32_t none = 0;
  ASSERT_EQ(t.c.sqlasend(anchor, request, none, t.error), ORVEX_OK) << t.error.getErrorText();
  EXPECT_TRUE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
  EXPECT_EQ(t.c.sqlareceive(0, request, t.reply, none, kExecuteDirect, false, t.error),
            ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10821);
  ASSERT_EQ(t.c.sqlareceive(anchor, request, t.reply, none, kExecuteDirect, false, t.error),
            ORVEX_OK)
      << t.error.getErrorText();
  EXPECT_FALSE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
  EXPECT_EQ(t.reply.getPhysicalConnectionId(), anchor);
  // The buffer now belongs to the reply alone: the request gave it up.
  EXPECT_EQ(request.getBuffer(), nullptr);
  EXPECT_FALSE(request.hasBufferLender());

  // The receive may hand in a packet of its own: the reply answers the
  // request sent last on the session.
  ASSERT_TRUE(testing::buildCommandRequest(t.c, request, t.error, "PING"));
  ASSERT_EQ(t.c.sqlasend(anchor, request, none, t.error), ORVEX_OK) << t.error.getErrorText();
  RequestPacket scratch(nullptr, t.c.getAllocator());
  ASSERT_EQ(t.c.sqlareceive(anchor, scratch, t.reply, none, kExecuteDirect, false, t.error),
            ORVEX_OK)
      << t.error.getErrorText();
  EXPECT_TRUE(t.reply.getFirstSegment(&t.c).isValid());
  EXPECT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
}

// The drop-statement events of member "a" that name the statement 0x5678.
std::ptrdiff_t dropsOfStatement5678(const testing::ConnectedSystemConnection& t) {
  const std::string log = t.system().events();
  const std::regex line(
      "\"event\": \"drop-statement\"[^\\n]*\"member\": \"a\"[^\\n]*"
      "\"0000000000005678\"");
  return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
}

TEST(RequestPathAgainstTestServer, AStatementDropAskedForDuringAReceiveGoesOutAfterIt) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const std::int32_t anchor = t.c.getAnchorConnectionId();
  const std::uint32_t none = 0;
  for (const bool twoSteps : {false, true}) {
    SCOPED_TRACE(twoSteps ? "sqlasend and sqlareceive" : "sqlaexecute");
    const std::ptrdiff_t before = dropsOfStatement5678(t);
    // Another thread drops a statement while the delayed reply is awaited.
    std::thread dropper([&t, anchor] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!t.c.sendReceiveSteps().isReceiveInProgress()) {
        if (std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::yield();
      }
      t.c.dropStatement(Session::StatementId{0x5678, anchor});
    });
    RequestPacket request(nullptr, t.c.getAllocator());
    ASSERT_TRUE(testing::buildCommandRequest(t.c, request, t.error, "PING DELAY 700"));
    ORVEX_Retcode result = ORVEX_NOT_OK;
    if (twoSteps) {
      ASSERT_EQ(t.c.sqlasend(anchor, request, none, t.error), ORVEX_OK) << t.error.getErrorText();
      result = t.c.sqlareceive(anchor, request, t.reply, none, kExecuteDirect, false, t.error);
    } else {
      result = t.c.sqlaexecute(anchor, request, t.reply, none, t.error, false, true);
    }
    dropper.join();
    EXPECT_EQ(result, ORVEX_OK) << t.error.getErrorText();
    t.reply.release();
    EXPECT_EQ(t.c.serverObjects().deferredCount(), 0u);
    EXPECT_EQ(dropsOfStatement5678(t), before + 1) << t.system().events();
  }
}

TEST(RequestPathAgainstTestServer, AFailedTransferReportsTheConnectionDown) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    const char* arm;  // a session command before the request, or null
    const char* command;
    std::int32_t code;  // of the error reported
    const char* cause;  // in its text
  };
  const Case cases[] = {
      {"reply cut short", nullptr, "SIZE 5000 CUT 100", -10807, "[89008]"},
      {"stall past the communication time-out", nullptr, "STALL", -10807, "[89009]"},
      // Skipped packets do not renew the time-out of the receive.
      {"skipped packets past the communication time-out", "ARM SKIP", "PING", -10807, "[89009]"},
      {"skipped packets without pause past the communication time-out", "ARM SKIP 0", "PING",
       -10807, "[89009]"},
  };
  testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "500"}, {"RECONNECT", "0"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    if (k.arm != nullptr) {
      ASSERT_EQ(t.execute(k.arm), ORVEX_OK) << t.error.getErrorText();
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.execute(k.command), ORVEX_NOT_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(t.error.getErrorCode(), k.code) << t.error.getErrorText();
    EXPECT_NE(std::string(t.error.getErrorText()).find(k.cause), std::string::npos)
        << t.error.getErrorText();
    EXPECT_EQ(t.c.error().getErrorCode(), k.code);  // the connection's own copy
    EXPECT_FALSE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
    EXPECT_FALSE(t.c.isConnected());
    // Without RECONNECT the next request finds no session.
    EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
    EXPECT_EQ(t.error.getErrorCode(), -10821) << t.error.getErrorText();
    // No connect was tried for it: the connection's list still tells why it went down.
    EXPECT_EQ(t.c.error().getErrorCode(), k.code) << t.c.error().getErrorText();
  }
}

TEST(RequestPathAgainstTestServer, ADroppedSessionReconnectsAndTheNextRequestRunsOnTheNewSession) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "2000"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ASSERT_EQ(t.execute("PING CLOSE"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));
  // The dropped session fails the next request; it is not repeated.
  EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
  // The test server names no version: the old-server rule reconnects.
  EXPECT_EQ(t.error.getErrorCode(), -10108) << t.error.getErrorText();
  EXPECT_EQ(t.system().countEvents("command", "a"), 1) << t.system().events();
  // The request after it runs on a new session.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(t.c.isConnected());
  EXPECT_TRUE(t.system().waitForOpenSessions("a", 1));
}

TEST(RequestPathAgainstTestServer, AReplyToAnotherRequestIsAProtocolErrorThatEndsTheSession) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "3000"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ASSERT_EQ(t.execute("CREATE TABLE ANSWERED (X INT)"), ORVEX_OK) << t.error.getErrorText();

  // The server answers the write twice; the commit meets the copy, not its
  // own reply, and must not report the write committed.
  ASSERT_EQ(t.execute("ARM TWICE"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_EQ(t.execute("INSERT INTO ANSWERED VALUES (1)"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.c.commit(), ORVEX_NOT_OK);
  EXPECT_STREQ(t.c.error().getErrorText(), "Connection down: [200104] Protocol error");
  // The session out of step is gone; the test server names no version, so
  // the old-server rule connected a new one.
  EXPECT_TRUE(t.system().waitForOpenSessions("a", 1));
  EXPECT_EQ(t.system().countEvents("accept", "a"), 2);

  // The same when the reply is received apart from its send.
  const std::int32_t anchor = t.c.getAnchorConnectionId();
  ASSERT_EQ(t.execute("ARM TWICE"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  RequestPacket request(nullptr, t.c.getAllocator());
  ASSERT_TRUE(testing::buildCommandRequest(t.c, request, t.error, "PING"));
  const std::uint32_t none = 0;
  ASSERT_EQ(t.c.sqlasend(anchor, request, none, t.error), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.c.sqlareceive(anchor, request, t.reply, none, kExecuteDirect, false, t.error),
            ORVEX_NOT_OK);
  // Without a write transaction the old-server rule tells of the new session.
  EXPECT_EQ(t.error.getErrorCode(), -10108);
  EXPECT_NE(std::string(t.error.getErrorText()).find("(200104 : Protocol error)"),
            std::string::npos)
      << t.error.getErrorText();
  EXPECT_FALSE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
  EXPECT_TRUE(t.system().waitForOpenSessions("a", 1));
  EXPECT_EQ(t.system().countEvents("accept", "a"), 3);
  // The new session answers as it should.
  EXPECT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
}

TEST(RequestPathAgainstTestServer, ARequestOnAPrimaryThatIsGoneReconnectsBeforeItIsSent) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* reconnect;  // the RECONNECT property
    ORVEX_Retcode result;
    std::int32_t code;
    std::ptrdiff_t commands;  // the server saw the request this often
    std::ptrdiff_t sessions;  // open afterwards
  };
  const Case cases[] = {{"1", ORVEX_OK, 0, 1, 1}, {"0", ORVEX_NOT_OK, -10821, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reconnect);
    testing::ConnectedSystemConnection t({{"RECONNECT", k.reconnect}});
    ASSERT_TRUE(t.system().started()) << t.system().output();
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    t.c.release(true);
    ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));
    ASSERT_EQ(t.execute("PING"), k.result) << t.error.getErrorText();
    EXPECT_EQ(t.error.getErrorCode(), k.code);
    if (k.result == ORVEX_OK) {
      EXPECT_EQ(t.reply.getPhysicalConnectionId(), t.c.getPrimaryConnectionId());
    }
    // Sent at most once, on the new session.
    EXPECT_EQ(t.system().countEvents("command", "a"), k.commands);
    EXPECT_TRUE(t.system().waitForOpenSessions("a", k.sessions));
  }
}

}  // namespace
}  // namespace ORVEX
