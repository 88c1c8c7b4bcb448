// The connection as statements see it, through the roles they hold
// (statement_roles.h): the logical connection, connected to the test server
// system, and the recording doubles honour the same contract where it is
// cheap to state: request buffers within the packet size limit, a request
// built and sent through the interface, the cursor names and the rule of
// cursors held over neither commit nor rollback. The choice of the physical
// connection runs on the logical connection itself.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/connection/testing/recording_statement_connection.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"

namespace ORVEX {
namespace {

// The logical connection, connected to a one-member test server system
// (started only when the test server is there).
class LogicalConnection {
 public:
  LogicalConnection() {
    if (!testing::testServerMissing("system.py").empty()) return;
    t_.emplace();
    connected_ = t_->system().started() && t_->connect() == ORVEX_OK;
  }
  // Empty when the connection is ready, else why not.
  std::string unavailable() const {
    if (!t_) return "no test server";
    if (!connected_) return "not connected: " + t_->system().output();
    return "";
  }
  Session::StatementRoles roles() { return t_->c.roles(); }
  // The reply of the round trip came from the server.
  void checkRoundTrip(ReplyPacket& reply) {
    EXPECT_TRUE(reply.getFirstSegment(&t_->c).isValid());
    reply.release();
  }

 private:
  std::optional<testing::ConnectedSystemConnection> t_;
  bool connected_ = false;
};

// The recording double.
class RecordingDouble {
 public:
  std::string unavailable() const { return ""; }
  Session::StatementRoles roles() { return c_.roles(); }
  void checkRoundTrip(ReplyPacket&) {
    ASSERT_FALSE(c_.calls.empty());
    EXPECT_EQ(c_.calls.back(), "sqlaexecute 0 type 2 flags 0x0");
  }

 private:
  Session::testing::RecordingStatementConnection c_;
};

template <class Fixture>
class StatementConnectionContract : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = fixture.unavailable();
    if (why == "no test server") GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
  }
  Fixture fixture;
};

using Implementations = ::testing::Types<LogicalConnection, RecordingDouble>;
TYPED_TEST_SUITE(StatementConnectionContract, Implementations);

TYPED_TEST(StatementConnectionContract, RequestsAreBuiltWithinTheLimitAndSent) {
  const Session::StatementRoles c = this->fixture.roles();
  Error error(c.home.getAllocator());

  RequestPacket tooLarge(c.home.traceRuntime(), c.home.getAllocator());
  const std::uint64_t limit = c.requests.packetConnection().getPacketSizeLimit();
  EXPECT_EQ(c.requests.getRequestPacket(tooLarge, error, limit + 1), 1);
  EXPECT_EQ(tooLarge.getBuffer(), nullptr);
  EXPECT_EQ(error.getErrorCode(), -10924);
  error.clear();

  RequestPacket request(c.home.traceRuntime(), c.home.getAllocator());
  ASSERT_TRUE(testing::buildCommandRequest(c.requests, request, error, "PING"));
  EXPECT_EQ(request.getSize(), 1048576u) << "the packet size without PACKETSIZE";
  ReplyPacket reply;
  const std::uint32_t none = 0;
  ASSERT_EQ(c.requests.sqlaexecute(0, request, reply, none, error, false, true), ORVEX_OK)
      << error.getErrorText();
  EXPECT_EQ(error.getErrorCount(), 0u);
  this->fixture.checkRoundTrip(reply);
}

// A request's buffer is of the packet size, unless the request needs more;
// within the limit.
TYPED_TEST(StatementConnectionContract, ARequestBufferIsThePacketSizeOrWhatTheRequestNeeds) {
  const Session::StatementRoles c = this->fixture.roles();
  Error error(c.home.getAllocator());
  const std::uint64_t size = c.requests.packetSize();
  const std::uint64_t limit = c.requests.packetConnection().getPacketSizeLimit();
  ASSERT_GT(limit, size + 8);
  struct Case {
    std::uint64_t required;
    std::uint64_t bufferSize;  // 0: refused
  };
  const Case cases[] = {
      {0, size},     {100, size}, {size, size}, {size + 1, size + 1}, {size + 8, size + 8},
      {limit + 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.required);
    RequestPacket request(c.home.traceRuntime(), c.home.getAllocator());
    EXPECT_EQ(c.requests.getRequestPacketFor(request, error, k.required), k.bufferSize == 0);
    EXPECT_EQ(request.getSize(), k.bufferSize);
    EXPECT_EQ(error.getErrorCode(), k.bufferSize == 0 ? -10924 : 0);
    error.clear();
  }
}

TYPED_TEST(StatementConnectionContract, CursorsAreNamedInTurnAndEndWithTheirTransaction) {
  const Session::StatementRoles c = this->fixture.roles();
  EncodedString name(ORVEX_StringEncodingType::Ascii, c.home.getAllocator());
  for (const char* expected : {"SQLCURS_1", "SQLCURS_2"}) {
    c.home.initStatementCursorName(name);
    EXPECT_STREQ(name.buffer(), expected);
  }

  constexpr std::int32_t COMMIT = 20;
  constexpr std::int32_t NONE = 21;
  const std::uint64_t now = c.transaction.currentTransactionNumber();
  EXPECT_TRUE(c.requests.isCursorOpenInCurrentTransaction(NONE, now));
  EXPECT_FALSE(c.requests.isCursorOpenInCurrentTransaction(NONE, now + 1));
  EXPECT_TRUE(c.requests.isCursorOpenInCurrentTransaction(COMMIT, now + 1));
}

// A prefetch double: records what the connection asks of it and answers
// `result`, with an entry on the request's error when it fails.
class PrefetchDouble final : public Session::OutstandingPrefetch {
 public:
  ORVEX_Retcode cacheOutstandingReplyForRequest(Error& error) noexcept override {
    calls.push_back("for request");
    if (result != ORVEX_OK) {
      static constexpr char TEXT[] = "prefetch cancelled";
      error.addError(139, 1, 0, "HY000", TEXT, sizeof TEXT - 1, ORVEX_StringEncodingType::UTF8);
    }
    return result;
  }
  void cacheOutstandingReply() noexcept override { calls.push_back("cache"); }
  ORVEX_Retcode result = ORVEX_OK;
  std::vector<std::string> calls;
};

TYPED_TEST(StatementConnectionContract, AnOutstandingPrefetchTakesItsReplyFirst) {
  const Session::StatementRoles c = this->fixture.roles();
  EXPECT_EQ(c.requests.packetSize(), 1048576u);
  PrefetchDouble prefetch;
  c.requests.setOutstandingPrefetch(&prefetch);
  EXPECT_EQ(c.requests.outstandingPrefetch(), &prefetch);
  Error error(c.home.getAllocator());
  c.requests.joinToCurrentTransaction(c.transaction.primaryConnectionForStatement(), false, error);
  ASSERT_FALSE(prefetch.calls.empty());
  EXPECT_EQ(prefetch.calls.back(), "cache");
  prefetch.calls.clear();

  RequestPacket request(c.home.traceRuntime(), c.home.getAllocator());
  ReplyPacket reply;
  const std::uint32_t none = 0;
  // A cancelled prefetch: the request is not sent and fails with the
  // prefetch's error.
  prefetch.result = ORVEX_NOT_OK;
  ASSERT_TRUE(testing::buildCommandRequest(c.requests, request, error, "PING"));
  EXPECT_EQ(c.requests.sqlaexecute(0, request, reply, none, error, false, true), ORVEX_NOT_OK);
  EXPECT_EQ(prefetch.calls, std::vector<std::string>{"for request"});
  EXPECT_EQ(error.getErrorCode(), 139);
  // Once it took its reply, the request goes.
  prefetch.result = ORVEX_OK;
  c.requests.setOutstandingPrefetch(nullptr);
  ASSERT_TRUE(testing::buildCommandRequest(c.requests, request, error, "PING"));
  ASSERT_EQ(c.requests.sqlaexecute(0, request, reply, none, error, false, true), ORVEX_OK)
      << error.getErrorText();
  this->fixture.checkRoundTrip(reply);
}

// The choice of the physical connection runs on the connection's own
// settings, physical connections and transaction: without locations, and
// for an invalid location, the statement runs on the primary connection,
// which the choice makes the anchor when none was chosen yet.
TEST(StatementConnectionRouting, AStatementWithoutLocationRunsOnThePrimary) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const Session::StatementRoles c = t.c.roles();
  const std::int32_t anchor = t.c.getAnchorConnectionId();
  ASSERT_NE(anchor, 0);

  std::uint32_t index = NO_LOCATION_INDEX;
  EXPECT_EQ(c.routing.selectPhysicalConnection(StatementLocations{}, index, false, t.error),
            anchor);
  EXPECT_EQ(t.c.getPrimaryConnectionId(), anchor);
  EXPECT_EQ(c.routing.selectPhysicalConnection(SiteTypeVolumeId{}, true, t.error), anchor);
  ConnectionIdSet ids(c.home.getAllocator());
  ASSERT_TRUE(c.routing.getAllPhysicalConnections(ids, StatementLocations{}, false, t.error));
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(*ids.begin(), anchor);
  EXPECT_EQ(c.transaction.primaryConnectionForStatement(), anchor);
  EXPECT_EQ(t.error.getErrorCount(), 0u) << t.error.getErrorText();
}

}  // namespace
}  // namespace ORVEX
