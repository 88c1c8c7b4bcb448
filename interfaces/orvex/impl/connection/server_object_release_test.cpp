#include "interfaces/orvex/impl/connection/server_object_release.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/keep_alive_lob_store_double.h"
#include "interfaces/orvex/impl/connection/testing/recording_release_host.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX::Session {
namespace {

namespace P = Communication::Protocol;
using testing::RecordingReleaseHost;

constexpr std::uint8_t kCloseCursor = static_cast<std::uint8_t>(P::MessageType::CLOSERESULTSET);
constexpr std::uint8_t kDropStatement = static_cast<std::uint8_t>(P::MessageType::DROPSTATEMENTID);
constexpr std::uint8_t kResultSetIdPart = static_cast<std::uint8_t>(P::PartKind::RESULTSETID);
constexpr std::uint8_t kStatementIdPart = static_cast<std::uint8_t>(P::PartKind::STATEMENTID);

ResultSetId cursor(std::uint8_t first, std::int32_t connectionId) {
  ResultSetId id;
  id.bytes[0] = first;
  id.bytes[7] = 0x5A;
  id.connectionId = connectionId;
  return id;
}

struct ReleaseFixture {
  RecordingReleaseHost host;
  ServerObjectRelease release{host, zqtc::allocator::get_malloc_allocator()};
  Error callerError{zqtc::allocator::get_malloc_allocator()};
};

TEST(CursorDrop, SendsOneCloseResultSetOnTheCursorsConnectionUnlessTheIdIsEmpty) {
  ReleaseFixture f;
  EXPECT_EQ(f.release.dropCursor(ResultSetId{}, f.callerError), ORVEX_OK);
  EXPECT_TRUE(f.host.sent.empty());
  EXPECT_EQ(f.host.counters[kClosedCursorsCounter], 0u);

  const ResultSetId id = cursor(0x11, 2);
  EXPECT_EQ(f.release.dropCursor(id, f.callerError), ORVEX_OK);
  ASSERT_EQ(f.host.sent.size(), 1u);
  EXPECT_EQ(f.host.sent[0].connectionId, 2);
  EXPECT_EQ(f.host.sent[0].messageType, kCloseCursor);
  EXPECT_EQ(f.host.sent[0].partKind, kResultSetIdPart);
  EXPECT_EQ(f.host.sent[0].value, id.partValue());
  EXPECT_EQ(f.host.counters[kClosedCursorsCounter], 1u);
}

TEST(CursorDrop, FailuresStayInTheCallersErrorAndALostSecondaryFallsBack) {
  const struct {
    const char* name;
    std::int32_t code;
    bool callerErrorKept;
    std::vector<std::int32_t> fallbacks;
  } cases[] = {
      {"server error", -10108, true, {}},
      {"lost secondary session", kSecondarySessionLostCode, false, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseFixture f;
    f.host.failWithCode = c.code;
    f.host.own.addError(-1, 1, 0, "HY000", "stale", 5, ORVEX_StringEncodingType::UTF8);
    EXPECT_EQ(f.release.dropCursor(cursor(1, 3), f.callerError), ORVEX_NOT_OK);
    EXPECT_EQ(f.callerError.hasError(), c.callerErrorKept);
    EXPECT_FALSE(f.host.own.hasError());
    EXPECT_EQ(f.host.fallbacks, c.fallbacks);
  }
}

TEST(StatementDrop, IsDeferredLazyDirectOrNothingByTheConnectionsState) {
  const struct {
    const char* name;
    bool closing;
    bool receiving;
    std::uint32_t maxLazy;
    bool acceptLazy;
    int lazyOffers;
    std::size_t sent;
    std::size_t deferred;
    std::uint64_t counted;
  } cases[] = {
      {"direct", false, false, 0, true, 0, 1, 0, 1},
      {"lazy accepted", false, false, 50, true, 1, 0, 0, 1},
      {"lazy refused", false, false, 50, false, 1, 1, 0, 1},
      {"while receiving", false, true, 50, true, 0, 0, 1, 0},
      {"closing", true, false, 50, true, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseFixture f;
    f.host.closing = c.closing;
    f.host.maxLazy = c.maxLazy;
    f.host.acceptLazy = c.acceptLazy;
    f.host.receiving = c.receiving;
    f.release.dropStatement(StatementId{0x1234, 2});
    EXPECT_EQ(f.host.lazyOffers, c.lazyOffers);
    EXPECT_EQ(f.host.sent.size(), c.sent);
    EXPECT_EQ(f.release.deferredCount(), c.deferred);
    EXPECT_EQ(f.host.counters[kDroppedStatementsCounter], c.counted);
    EXPECT_FALSE(f.host.own.hasError());
    if (c.sent == 1) {
      EXPECT_EQ(f.host.sent[0].connectionId, 2);
      EXPECT_EQ(f.host.sent[0].messageType, kDropStatement);
      EXPECT_EQ(f.host.sent[0].partKind, kStatementIdPart);
      EXPECT_EQ(f.host.sent[0].value, 0x1234);
    }
  }
}

TEST(StatementDrop, StatementIdZeroSendsNothing) {
  ReleaseFixture f;
  f.release.dropStatement(StatementId{0, 1});
  EXPECT_TRUE(f.host.sent.empty());
  EXPECT_EQ(f.host.counters[kDroppedStatementsCounter], 0u);
}

TEST(StatementDrop, DropsDeferredDuringAReplyGoOutAfterItInQueueOrder) {
  ReleaseFixture f;
  f.host.receiving = true;
  f.release.dropStatement(StatementId{7, 1});
  f.release.dropStatement(StatementId{8, 2});
  f.release.dropStatement(StatementId{9, 1});
  EXPECT_TRUE(f.host.sent.empty());
  f.host.receiving = false;
  f.release.dropDeferredStatements();
  ASSERT_EQ(f.host.sent.size(), 3u);
  EXPECT_EQ(f.host.sent[0].value, 7);
  EXPECT_EQ(f.host.sent[1].value, 8);
  EXPECT_EQ(f.host.sent[1].connectionId, 2);
  EXPECT_EQ(f.host.sent[2].value, 9);
  EXPECT_EQ(f.release.deferredCount(), 0u);
}

// The reply comes in between the drop's look at the receiving flag and its
// entry in the queue: that reply's processing may already have looked for
// deferred drops, so the drop goes out at once instead of waiting for a
// later reply.
TEST(StatementDrop, ADropQueuedAsTheReceiveEndsGoesOutAtOnce) {
  ReleaseFixture f;
  f.host.receiving = true;
  f.host.receiveEndsAtLook = 2;
  f.release.dropStatement(StatementId{0x4321, 2});
  ASSERT_EQ(f.host.sent.size(), 1u);
  EXPECT_EQ(f.host.sent[0].messageType, kDropStatement);
  EXPECT_EQ(f.host.sent[0].value, 0x4321);
  EXPECT_EQ(f.release.deferredCount(), 0u);
  // Nothing is left for the reply's processing to send again.
  f.host.receiving = false;
  f.release.dropDeferredStatements();
  EXPECT_EQ(f.host.sent.size(), 1u);
  EXPECT_FALSE(f.host.own.hasError());
}

TEST(StatementDrop, ALostSecondaryLeavesNoErrorAndFallsBackToThePrimary) {
  ReleaseFixture f;
  f.host.failWithCode = kSecondarySessionLostCode;
  f.release.dropStatement(StatementId{5, 3});
  EXPECT_EQ(f.host.sent.size(), 1u);
  EXPECT_FALSE(f.host.own.hasError());
  EXPECT_EQ(f.host.fallbacks, std::vector<std::int32_t>{3});
}

TEST(KeepAliveCursor, IsDroppedByItsLastLOBAfterItsResultSetClosed) {
  ReleaseFixture f;
  const ResultSetId id = cursor(0x42, 1);
  f.release.registerKeepAliveLOB(id);
  f.release.registerKeepAliveLOB(id);
  EXPECT_EQ(f.release.closeCursor(id, f.callerError), ORVEX_OK);
  EXPECT_TRUE(f.host.sent.empty());
  EXPECT_EQ(f.release.keepAliveLOBClosed(id), ORVEX_OK);
  EXPECT_TRUE(f.host.sent.empty());
  EXPECT_EQ(f.release.keepAliveLOBClosed(id), ORVEX_OK);
  ASSERT_EQ(f.host.sent.size(), 1u);
  EXPECT_EQ(f.host.sent[0].messageType, kCloseCursor);
  EXPECT_EQ(f.host.sent[0].value, id.partValue());
  EXPECT_EQ(f.release.keepAliveCount(id), 0);
}

TEST(KeepAliveCursor, WhoseLOBsAreAllClosedIsDroppedAtOnceByItsClose) {
  ReleaseFixture f;
  const ResultSetId id = cursor(0x42, 1);
  const ResultSetId other = cursor(0x42, 2);
  f.release.registerKeepAliveLOB(id);
  f.release.keepAliveLOBClosed(id);
  EXPECT_TRUE(f.host.sent.empty());
  // The same id bytes on another physical connection are another cursor.
  f.release.registerKeepAliveLOB(other);
  EXPECT_EQ(f.release.closeCursor(id, f.callerError), ORVEX_OK);
  ASSERT_EQ(f.host.sent.size(), 1u);
  EXPECT_EQ(f.host.sent[0].connectionId, 1);
  EXPECT_EQ(f.release.closeCursor(other, f.callerError), ORVEX_OK);
  EXPECT_EQ(f.host.sent.size(), 1u);
}

TEST(KeepAliveLOBClose, TheLastLOBOfAClosedResultSetDropsItsCursor) {
  ReleaseFixture f;
  testing::KeepAliveLOBStoreDouble lobs;
  const ResultSetId id = cursor(0x42, 2);
  const testing::KeptAliveLOB first{1}, second{2};
  for (const testing::KeptAliveLOB* lob : {&first, &second}) {
    lobs.keep(*lob, id, 0x700 + lob->index);
    f.release.registerKeepAliveLOB(id);
  }
  EXPECT_EQ(f.release.closeCursor(id, f.callerError), ORVEX_OK);
  EXPECT_EQ(f.release.closeLOB(lobs, &first), ORVEX_OK);
  EXPECT_TRUE(f.host.sent.empty());
  EXPECT_EQ(lobs.readLOBs.count(1), 0u);
  EXPECT_EQ(lobs.handles.count(&first), 0u);
  EXPECT_EQ(f.release.keepAliveCount(id), 1);
  EXPECT_EQ(f.release.closeLOB(lobs, &second), ORVEX_OK);
  ASSERT_EQ(f.host.sent.size(), 1u);
  EXPECT_EQ(f.host.sent[0].messageType, kCloseCursor);
  EXPECT_EQ(f.host.sent[0].connectionId, 2);
  EXPECT_EQ(f.host.sent[0].value, id.partValue());
  EXPECT_TRUE(lobs.readLOBs.empty());
  // The entry went with the drop: closing a LOB again is refused.
  EXPECT_EQ(f.release.closeLOB(lobs, &second), ORVEX_NOT_OK);
  EXPECT_EQ(f.host.sent.size(), 1u);
}

// The end of a transaction ends every kept-alive LOB: the cursor its
// result set closed goes at once, the open one when its result set closes.
TEST(KeepAliveLOBEnd, DropsTheClosedCursorsAndForgetsTheOpenOnes) {
  ReleaseFixture f;
  testing::KeepAliveLOBStoreDouble lobs;
  const ResultSetId closed = cursor(0x42, 1);
  const ResultSetId open = cursor(0x43, 2);
  const testing::KeptAliveLOB first{1}, second{2}, third{3};
  lobs.keep(first, closed, 0x701);
  lobs.keep(second, closed, 0x702);
  lobs.keep(third, open, 0x703);
  for (const ResultSetId* id : {&closed, &closed, &open}) f.release.registerKeepAliveLOB(*id);
  EXPECT_EQ(f.release.closeCursor(closed, f.callerError), ORVEX_OK);
  EXPECT_TRUE(f.host.sent.empty());

  f.release.endKeepAliveLOBs(lobs);
  EXPECT_TRUE(lobs.handles.empty());
  EXPECT_TRUE(lobs.readLOBs.empty());
  ASSERT_EQ(f.host.sent.size(), 1u);
  EXPECT_EQ(f.host.sent[0].messageType, kCloseCursor);
  EXPECT_EQ(f.host.sent[0].value, closed.partValue());
  EXPECT_EQ(f.release.keepAliveCount(open), 0);
  EXPECT_EQ(f.release.closeLOB(lobs, &third), ORVEX_NOT_OK);
  EXPECT_EQ(f.release.closeCursor(open, f.callerError), ORVEX_OK);
  ASSERT_EQ(f.host.sent.size(), 2u);
  EXPECT_EQ(f.host.sent[1].value, open.partValue());
}

TEST(KeepAliveLOBClose, ALOBTheStoreDoesNotHoldOrWithoutReadLOBChangesNoCursor) {
  ReleaseFixture f;
  testing::KeepAliveLOBStoreDouble lobs;
  const ResultSetId id = cursor(0x42, 1);
  const testing::KeptAliveLOB kept{1}, unknown{1}, orphan{3};
  lobs.keep(kept, id, 0x701);
  lobs.handles.insert(&orphan);  // a handle whose read LOB is gone
  f.release.registerKeepAliveLOB(id);
  EXPECT_EQ(f.release.closeCursor(id, f.callerError), ORVEX_OK);
  EXPECT_EQ(f.release.closeLOB(lobs, &unknown), ORVEX_NOT_OK);
  EXPECT_EQ(f.release.closeLOB(lobs, &orphan), ORVEX_OK);
  EXPECT_EQ(lobs.handles.count(&orphan), 0u);
  EXPECT_EQ(f.release.keepAliveCount(id), 1);
  EXPECT_TRUE(f.host.sent.empty());
}

}  // namespace
}  // namespace ORVEX::Session
