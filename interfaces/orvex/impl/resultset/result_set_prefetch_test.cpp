// The FETCHNEXT a forward-only result set sends ahead, on the recording
// connection: from where in a fetched chunk it goes out, which request
// takes its reply when (the result set at the end of its chunk, another
// request first, a transaction join, a drop), what a failed or cancelled
// reply does to the result set and to the request that received it, and
// the prefetch's own refusals and states.
#include "interfaces/orvex/impl/resultset/result_set_prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/testing/test_server_commands.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::Bytes;
using testing::fetchReplyOf;
using testing::intTextColumns;
using testing::intTextRows;
using testing::ResultSetFixture;

constexpr std::uint8_t LAST_OF_RESULT = P::PartAttributes::LAST_PACKET;
// An execution cancel as the error list tells one.
constexpr std::int32_t CANCELLED = 139;

// A forward-only result of `total` rows on the recording connection: row 1
// comes with the execution, rows 2 to `fetched` + 1 with the first FETCH,
// the rest with the next one (a prefetch or not).
struct Cursor : ResultSetFixture {
  Cursor(std::int32_t fetched, std::int32_t total) {
    r = resultSet(intTextColumns(), intTextRows(1, 1), 1, 0);
    owner.connection.replies.push_back(fetchReplyOf(2, fetched + 1, 0));
    owner.connection.replies.push_back(fetchReplyOf(fetched + 2, total, LAST_OF_RESULT));
  }
  ~Cursor() {
    if (r != nullptr) destroy(r);
  }

  std::int32_t number() { return testing::firstNumberOf(*r); }
  // next until `row` is current (each row checked on the way); false when
  // a move failed or a row read wrong.
  bool moveTo(std::int32_t row) {
    while (r->getPositionState() != ResultSet::ON_ROW || number() < row) {
      const std::int32_t before = r->getPositionState() == ResultSet::ON_ROW ? number() : 0;
      if (r->next() != ORVEX_OK || number() != before + 1) return false;
    }
    return number() == row;
  }
  std::vector<std::string>& calls() { return owner.connection.calls; }
  std::size_t count(const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(calls().begin(), calls().end(),
                      [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
  }
  // Index of the first call that starts with `prefix`; -1 without one.
  std::ptrdiff_t indexOf(const std::string& prefix) {
    for (std::size_t i = 0; i < calls().size(); ++i) {
      if (calls()[i].rfind(prefix, 0) == 0) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  // Another request on the connection (a command of no meaning here).
  ORVEX_Retcode otherRequest(Error& error) {
    RequestPacket request(nullptr, allocator);
    if (!testing::buildCommandRequest(owner.connection, request, error, "OTHER")) {
      return ORVEX_NOT_OK;
    }
    ReplyPacket reply;
    return owner.connection.sqlaexecute(1, request, reply, 0, error, false, true);
  }
  const ResultSetPrefetch& prefetch() const { return r->getPrefetch(); }

  ResultSet* r = nullptr;
};

TEST(ResultSetPrefetch, GoesOutFromTheMiddleOfAFetchedChunkOfFiftyRowsOrMore) {
  struct Case {
    const char* what;
    std::int32_t fetched;      // rows of the fetched chunk, from row 2
    std::uint32_t rowSetSize;  // set after the first row
    std::optional<std::int32_t> sentAt;
  };
  const Case cases[] = {
      {"49 rows: never", 49, 1, std::nullopt},
      {"50 rows: from 2 + 50 / 2", 50, 1, 27},
      {"1000 rows: from 2 + 1000 / 2", 1000, 1, 502},
      {"a row set that then reaches the end of the chunk: never", 50, 25, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cursor q(c.fetched, c.fetched + 10);
    ASSERT_EQ(q.r->next(), ORVEX_OK);
    q.r->setRowSetSize(c.rowSetSize);
    std::optional<std::int32_t> sentAt;
    std::int64_t expected = 1;
    for (;;) {
      const ORVEX_Retcode rc = q.r->next();
      if (rc == ORVEX_NO_DATA_FOUND) break;
      ASSERT_EQ(rc, ORVEX_OK) << q.r->error().getErrorText();
      // Every row set starts where the one before ended (the first one
      // left still had the old size).
      expected += expected == 1 ? 1 : c.rowSetSize;
      ASSERT_EQ(q.r->getRowSetStart(), expected);
      ASSERT_EQ(q.number(), expected);
      if (!sentAt && q.count("sqlasend") != 0) sentAt = q.number();
    }
    EXPECT_EQ(sentAt, c.sentAt);
    // One FETCH for the chunk; the rows after it come with the prefetch's
    // reply or with a FETCH of their own.
    const bool sent = c.sentAt.has_value();
    EXPECT_EQ(q.count("sqlaexecute 1 type 71"), sent ? 1u : 2u);
    EXPECT_EQ(q.count("sqlasend 1 type 71 flags 0x42"), sent ? 1u : 0u);
    EXPECT_EQ(q.count("sqlareceive 1 type 71"), sent ? 1u : 0u);
    EXPECT_EQ(q.prefetch().getPrefetchCount(), sent ? 1 : 0);
    EXPECT_FALSE(q.prefetch().isPending());
    EXPECT_EQ(q.owner.connection.outstandingPrefetch(), nullptr);
  }
}

TEST(ResultSetPrefetch, TheChunkOfTheExecutionNeverSendsOne) {
  ResultSetFixture f;
  ResultSet* r = f.resultSet(intTextColumns(), intTextRows(1, 200), 200, 0);
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(r->next(), ORVEX_OK);
  EXPECT_EQ(r->getPrefetch().getNextPosToPrefetch(), ResultSetPrefetch::NO_PREFETCH_POINT);
  EXPECT_TRUE(f.owner.connection.calls.empty());
  f.destroy(r);
}

TEST(ResultSetPrefetch, ARequestOfTheConnectionTakesTheReplyInFirstAndTheResultSetUsesIt) {
  Cursor q(1000, 1010);
  ASSERT_TRUE(q.moveTo(502));
  ASSERT_TRUE(q.prefetch().isOutstanding());
  ASSERT_EQ(q.owner.connection.outstandingPrefetch(), &q.prefetch());
  // The other request's reply comes after the one of the prefetch.
  q.owner.connection.replies.push_back(P::testing::ReplyBuilder(0).bytes());
  Error error(q.allocator);
  EXPECT_EQ(q.otherRequest(error), ORVEX_OK);
  EXPECT_EQ(error.getErrorCount(), 0u);
  EXPECT_LT(q.indexOf("sqlareceive 1 type 71"), q.indexOf("sqlaexecute 1 type 2"));
  EXPECT_TRUE(q.prefetch().hasCachedReply());
  EXPECT_EQ(q.prefetch().getCachedReceiveCount(), 1);
  EXPECT_EQ(q.owner.connection.outstandingPrefetch(), nullptr);
  // The rows after the chunk are the cached ones; nothing more is asked.
  const std::size_t calls = q.calls().size();
  ASSERT_TRUE(q.moveTo(1010));
  EXPECT_EQ(q.r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(q.calls().size(), calls);
  EXPECT_FALSE(q.prefetch().isPending());
}

TEST(ResultSetPrefetch, ATransactionJoinCachesTheReplyAndTheRegistrationStaysUntilItIsTaken) {
  Cursor q(1000, 1010);
  ASSERT_TRUE(q.moveTo(502));
  Error error(q.allocator);
  EXPECT_NE(q.owner.connection.joinToCurrentTransaction(1, false, error), 0);
  EXPECT_LT(q.indexOf("sqlareceive 1 type 71"), static_cast<std::ptrdiff_t>(q.calls().size() - 1));
  EXPECT_EQ(q.calls().back(), "join 1 read");
  EXPECT_TRUE(q.prefetch().hasCachedReply());
  EXPECT_EQ(q.owner.connection.outstandingPrefetch(), &q.prefetch());
  // A second join receives nothing more.
  EXPECT_NE(q.owner.connection.joinToCurrentTransaction(1, false, error), 0);
  EXPECT_EQ(q.count("sqlareceive"), 1u);
  ASSERT_TRUE(q.moveTo(1002));
  EXPECT_EQ(q.owner.connection.outstandingPrefetch(), nullptr);
  EXPECT_EQ(q.count("sqlareceive"), 1u);
}

TEST(ResultSetPrefetch, AFailedReplyStaysWithItsResultSetAndOnlyACancelFailsTheOtherRequest) {
  struct Case {
    const char* what;
    std::int32_t code;
    bool cancelled;
  };
  const Case cases[] = {
      {"connection down", -10807, false},
      {"a server error", 9105, false},
      {"cancelled", CANCELLED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cursor q(1000, 1010);
    ASSERT_TRUE(q.moveTo(502));
    // The prefetch's receive fails; the other request would succeed.
    q.owner.connection.outcomes.push_back({ORVEX_NOT_OK, c.code});
    q.owner.connection.replies.pop_front();
    Error error(q.allocator);
    const ORVEX_Retcode other = q.otherRequest(error);
    EXPECT_EQ(q.count("sqlaexecute 1 type 2"), c.cancelled ? 0u : 1u);
    if (c.cancelled) {
      EXPECT_EQ(other, ORVEX_NOT_OK);
      EXPECT_EQ(error.getErrorCode(), CANCELLED);
    } else {
      EXPECT_EQ(other, ORVEX_OK);
      EXPECT_EQ(error.getErrorCount(), 0u);
    }
    EXPECT_TRUE(q.prefetch().hasCachedError());
    EXPECT_FALSE(q.prefetch().hasCachedReply());
    // The result set meets the failure at the end of its chunk, and its
    // fetch has failed from then on.
    ASSERT_TRUE(q.moveTo(1001));
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_EQ(q.r->error().getErrorCode(), c.code);
    EXPECT_FALSE(q.prefetch().isPending());
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_STREQ(q.r->error().getErrorText(),
                 "Result set is closed (error in previous fetch command)");
    EXPECT_EQ(q.count("sqlareceive"), 1u);
  }
}

TEST(ResultSetPrefetch, ADropTakesAnOutstandingReplyBeforeItClosesTheCursor) {
  for (const bool cachedFirst : {false, true}) {
    SCOPED_TRACE(cachedFirst ? "cached by a join first" : "outstanding");
    Cursor q(1000, 1010);
    ASSERT_TRUE(q.moveTo(600));
    if (cachedFirst) {
      Error error(q.allocator);
      q.owner.connection.joinToCurrentTransaction(1, false, error);
    }
    q.r->close();
    EXPECT_EQ(q.count("sqlareceive 1 type 71"), 1u);
    EXPECT_LT(q.indexOf("sqlareceive"), q.indexOf("closeCursor 7 on 1"));
    EXPECT_FALSE(q.prefetch().isPending());
    EXPECT_EQ(q.owner.connection.outstandingPrefetch(), nullptr);
    q.destroy(q.r);
    q.r = nullptr;
    EXPECT_EQ(q.allocator.live_blocks(), 0);
  }
}

TEST(ResultSetPrefetch, AFailedSendIsAFailedFetch) {
  Cursor q(1000, 1010);
  ASSERT_TRUE(q.moveTo(501));
  q.owner.connection.outcomes.push_back({ORVEX_NOT_OK, -10807});
  EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
  EXPECT_EQ(q.r->error().getErrorCode(), -10807);
  EXPECT_FALSE(q.prefetch().isPending());
  EXPECT_EQ(q.owner.connection.outstandingPrefetch(), nullptr);
  EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
  EXPECT_STREQ(q.r->error().getErrorText(),
               "Result set is closed (error in previous fetch command)");
}

TEST(ResultSetPrefetch, ARequestFromWithinItsOwnReplyGoesOutWithoutASecondReceive) {
  Cursor q(1000, 1010);
  ASSERT_TRUE(q.moveTo(502));
  bool once = true;
  Error nested(q.allocator);
  ORVEX_Retcode nestedResult = ORVEX_NOT_OK;
  q.owner.connection.duringReceive = [&] {
    if (!once) return;
    once = false;
    nestedResult = q.otherRequest(nested);
  };
  ASSERT_TRUE(q.moveTo(1002));
  EXPECT_EQ(nestedResult, ORVEX_OK) << nested.getErrorText();
  EXPECT_EQ(q.count("sqlareceive"), 1u);
  EXPECT_EQ(q.count("sqlaexecute 1 type 2"), 1u);
}

struct Standalone : ResultSetFixture {
  Standalone() : info(fetchInfo(columns(intTextColumns()))), error(allocator) {}
  ~Standalone() {
    info->~FetchInfo();
    zqtc::allocator::deallocate(allocator, info);
  }
  FetchInfo* info;
  Error error;
};

TEST(ResultSetPrefetch, RefusesWhatItsStateDoesNotAllow) {
  Standalone f;
  {
    ResultSetPrefetch p(f.owner, f.info, RESULT_SET_FORWARD_ONLY);
    ASSERT_TRUE(p.isEnabled());
    ReplyPacket reply;
    EXPECT_EQ(p.getPrefetchReply(reply, f.error), ORVEX_NOT_OK);
    EXPECT_STREQ(f.error.getErrorText(),
                 "Internal Error: get prefetch reply with no prefetch outstanding");
    f.error.clear();
    EXPECT_EQ(p.receivePrefetchReply(reply, f.error, true), ORVEX_NOT_OK);
    EXPECT_STREQ(f.error.getErrorText(),
                 "Internal Error: receive prefetch reply with no prefetch outstanding");
    f.error.clear();
    ASSERT_EQ(p.sendPrefetchRequest(100, f.error), ORVEX_OK);
    EXPECT_TRUE(p.isOutstanding());
    EXPECT_EQ(f.owner.connection.outstandingPrefetch(), &p);
    EXPECT_EQ(p.sendPrefetchRequest(100, f.error), ORVEX_NOT_OK);
    EXPECT_STREQ(f.error.getErrorText(),
                 "Internal Error: cannot send prefetch when a prefetch is already outstanding");
    EXPECT_EQ(p.getPrefetchCount(), 2);
    EXPECT_TRUE(p.isOutstanding());
    EXPECT_EQ(f.owner.connection.calls,
              (std::vector<std::string>{"getRequestPacket 0", "join 1 read",
                                        "sqlasend 1 type 71 flags 0x42", "prefetch registered"}));
    EXPECT_EQ(testing::fetchRequestOf(f.owner.connection.requests.at(0)),
              (testing::FetchRequest{71, 100, 0}));
    p.discardPrefetchReply();
    EXPECT_FALSE(p.isPending());
    EXPECT_EQ(f.owner.connection.calls.at(4), "sqlareceive 1 type 71");
    EXPECT_EQ(f.owner.connection.outstandingPrefetch(), nullptr);
  }
  EXPECT_EQ(f.owner.connection.outstandingPrefetch(), nullptr);
}

TEST(ResultSetPrefetch, IsOnlyForForwardOnlyResultsWithoutLOBColumnsWithPrefetchOn) {
  struct Case {
    const char* what;
    std::int32_t type;
    bool prefetchProperty;
    std::uint8_t typeCode;
    bool enabled;
  };
  const Case cases[] = {
      {"forward only", RESULT_SET_FORWARD_ONLY, true, ORVEX_SQLTYPE_VARCHAR1, true},
      {"scrollable", RESULT_SET_SCROLL_SENSITIVE, true, ORVEX_SQLTYPE_VARCHAR1, false},
      {"PREFETCH off", RESULT_SET_FORWARD_ONLY, false, ORVEX_SQLTYPE_VARCHAR1, false},
      {"a LOB column", RESULT_SET_FORWARD_ONLY, true, ORVEX_SQLTYPE_BLOB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResultSetFixture f;
    f.owner.connection.settings.prefetch = c.prefetchProperty;
    FetchInfo* info = f.fetchInfo(f.columns({P::testing::columnOf(c.typeCode, 10)}));
    {
      ResultSetPrefetch p(f.owner, info, c.type);
      EXPECT_EQ(p.isEnabled(), c.enabled);
      FetchChunk* chunk =
          FetchChunk::create(f.owner, FetchChunk::NEXT_ROWS, 1, f.rowsPart(Bytes(100, 0), 100, 0),
                             1, 0, -1, nullptr, info, c.type);
      ASSERT_NE(chunk, nullptr);
      p.setNextPosToPrefetch(*chunk);
      EXPECT_EQ(p.getNextPosToPrefetch(), c.enabled ? 51 : ResultSetPrefetch::NO_PREFETCH_POINT);
      FetchChunk::destroy(chunk);
    }
    info->~FetchInfo();
    zqtc::allocator::deallocate(f.allocator, info);
  }
}

// A chunk sets a prefetch point halfway through its rows only when rows
// follow it on the server and it is long enough to be worth it.
TEST(ResultSetPrefetch, APointIsSetOnlyInAChunkThatRowsFollow) {
  struct Case {
    const char* what;
    std::int32_t rows;
    std::uint8_t attributes;
    std::int64_t point;
  };
  const Case cases[] = {
      {"100 rows, more to come", 100, 0, 51},
      {"49 rows, more to come", 49, 0, ResultSetPrefetch::NO_PREFETCH_POINT},
      {"the last 100 rows", 100, P::PartAttributes::LAST_PACKET,
       ResultSetPrefetch::NO_PREFETCH_POINT},
      {"100 rows the cursor was closed with", 100, P::PartAttributes::RESULTSET_CLOSED,
       ResultSetPrefetch::NO_PREFETCH_POINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResultSetFixture f;
    FetchInfo* info = f.fetchInfo(f.columns({P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 10)}));
    {
      ResultSetPrefetch p(f.owner, info, RESULT_SET_FORWARD_ONLY);
      ASSERT_TRUE(p.isEnabled());
      FetchChunk* chunk = FetchChunk::create(
          f.owner, FetchChunk::NEXT_ROWS, 1,
          f.rowsPart(Bytes(static_cast<std::size_t>(c.rows), 0), c.rows, c.attributes), 1, 0, -1,
          nullptr, info, RESULT_SET_FORWARD_ONLY);
      ASSERT_NE(chunk, nullptr);
      p.setNextPosToPrefetch(*chunk);
      EXPECT_EQ(p.getNextPosToPrefetch(), c.point);
      FetchChunk::destroy(chunk);
    }
    info->~FetchInfo();
    zqtc::allocator::deallocate(f.allocator, info);
  }
}

}  // namespace
}  // namespace ORVEX
