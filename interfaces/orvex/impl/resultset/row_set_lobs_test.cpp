#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/testing/lob_fixture.h"
#include "interfaces/orvex/impl/lob_exchange/keep_alive_lob_host.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"

namespace ORVEX {
namespace {

using testing::ResultSetFixture;
namespace P = Communication::Protocol;
namespace PT = Communication::Protocol::testing;
using PT::Bytes;

constexpr std::uint8_t kLocator = 0x40;

// Rows of (INT, NCLOB) whose LOB values are `text`, the first `included`
// bytes in the descriptor; its characters are `characters` (-1: as many as
// its bytes).
struct LOBRows {
  LOBRows(const std::string& text, std::size_t included, std::uint8_t type = ORVEX_SQLTYPE_NCLOB,
          std::int32_t physicalConnection = 1, std::int64_t characters = -1)
      : value(text) {
    f.lobTranslators = true;
    f.physicalConnection = physicalConnection;
    const std::uint8_t options = included >= text.size() ? 6 : 2;
    const testing::LOBBytes d = testing::lobDescriptorBytes(
        3, options, characters < 0 ? static_cast<std::int64_t>(text.size()) : characters,
        static_cast<std::int64_t>(text.size()), text.substr(0, included), kLocator);
    const Bytes rows = PT::concat({PT::intField(1), Bytes(d.begin(), d.end())});
    r = f.resultSet({PT::columnOf(ORVEX_SQLTYPE_INT, 10, "N"), PT::columnOf(type, 0, "L")}, rows, 1,
                    P::PartAttributes::FIRST_PACKET | P::PartAttributes::LAST_PACKET);
    r->next();
    rowSet = r->getRowSet();
  }
  ~LOBRows() { f.destroy(r); }

  // Scripts the READLOB reply to the request the read will send: the
  // chunk of the value from the requested position.
  void answerNextRead(std::size_t from, std::size_t n) {
    const std::string chunk = value.substr(from - 1, n);
    answerWith(chunk, from - 1 + chunk.size() == value.size());
  }
  // The same with the bytes of `chunk`, the value's last when `last`.
  void answerWith(const std::string& chunk, bool last) {
    testing::LOBBytes entry;
    for (int i = 0; i < 8; ++i) entry.push_back(static_cast<std::uint8_t>(kLocator + i));
    entry.push_back(last ? 6 : 2);
    testing::appendLE(entry, chunk.size(), 4);
    entry.insert(entry.end(), 3, 0);
    entry.insert(entry.end(), chunk.begin(), chunk.end());
    f.owner.connection.replies.push_back(
        PT::ReplyBuilder(0)
            .part(P::PartKind::READLOB_REPLY, Bytes(entry.begin(), entry.end()), 1)
            .bytes());
  }
  void answerSearch(std::int64_t offset) {
    testing::LOBBytes bytes;
    testing::appendLE(bytes, static_cast<std::uint64_t>(offset), 8);
    f.owner.connection.replies.push_back(
        PT::ReplyBuilder(0)
            .part(P::PartKind::FINDLOB_REPLY, Bytes(bytes.begin(), bytes.end()), 1)
            .bytes());
  }

  // A handle of the row's LOB value, as getObject hands it out; null when
  // it hands none out.
  LOB* handle() {
    Conversion::LOBVariable variable;
    std::int64_t indicator = 0;
    EXPECT_EQ(rowSet->getObject(2, &variable, 16, ORVEX_HOSTTYPE_ASCII_CLOB, &indicator, false,
                                nullptr, -1, false),
              ORVEX_OK);
    return variable.handle;
  }

  ResultSetFixture f;
  std::string value;
  ResultSet* r = nullptr;
  RowSet* rowSet = nullptr;
};

TEST(RowSetLOB, AValueLongerThanItsDescriptorComesInReadLOBRoundTrips) {
  LOBRows t("hello world", 4);
  t.answerNextRead(5, 7);
  char buffer[64];
  std::int64_t indicator = 0;
  EXPECT_EQ(t.rowSet->getObject(2, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                nullptr, -1, false),
            ORVEX_OK);
  EXPECT_EQ(std::string(buffer), "hello world");
  EXPECT_EQ(indicator, 11);
  ASSERT_EQ(t.f.owner.connection.requests.size(), 1U);
  // The READLOB request: message type 16, the entry from position 5 for
  // what the buffer can still take.
  const auto& request = t.f.owner.connection.requests[0];
  P::Packet packet(const_cast<std::uint8_t*>(request.data()), request.size());
  P::Segment segment(packet, P::PacketHeader::SIZE);
  EXPECT_EQ(segment.getMessageType(), 16);
  // A second read of the column goes on at its end: nothing is left.
  indicator = 0;
  EXPECT_EQ(t.rowSet->getObject(2, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                nullptr, -1, false),
            ORVEX_OK);
  EXPECT_EQ(indicator, 0);
  EXPECT_EQ(t.f.owner.connection.requests.size(), 1U);
}

// A reply that brings more than the buffer takes (the characters asked
// for are longer in UTF-8 than the bytes left): what the read leaves of
// the chunk outlives the reply, and the next reads take it from there
// without another round trip.
TEST(RowSetLOB, WhatAReadLeavesOfItsChunkServesTheNextReads) {
  const std::string e = "\xC3\xA9";  // U+00E9, two bytes in CESU-8 and UTF-8
  LOBRows t("hell" + e + e, 4, ORVEX_SQLTYPE_NCLOB, 1, 6);
  // The second read has room for 2 bytes after the descriptor's last one,
  // and asks for 2 characters: the rest of the value, 4 bytes.
  t.answerWith(e + e, true);
  std::string read;
  char piece[4];
  for (const ORVEX_Retcode expected : {ORVEX_DATA_TRUNC, ORVEX_DATA_TRUNC, ORVEX_OK}) {
    std::int64_t indicator = 0;
    EXPECT_EQ(t.rowSet->getObject(2, piece, sizeof piece, ORVEX_HOSTTYPE_UTF8, &indicator, true,
                                  nullptr, -1, false),
              expected)
        << read << ": " << t.rowSet->error().getErrorText();
    read += piece;
  }
  EXPECT_EQ(read, "hell" + e + e);
  EXPECT_EQ(t.f.owner.connection.requests.size(), 1U);
}

// A reply that brings more than was asked for is a broken reply: nothing
// of it is shown as the value.
TEST(RowSetLOB, AReplyLongerThanItsRequestIsRefused) {
  LOBRows t("hello world", 4);
  t.answerNextRead(5, 7);
  char piece[4];
  std::int64_t indicator = 0;
  ASSERT_EQ(t.rowSet->getObject(2, piece, sizeof piece, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                nullptr, -1, false),
            ORVEX_DATA_TRUNC);
  EXPECT_STREQ(piece, "hel");
  EXPECT_EQ(t.rowSet->getObject(2, piece, sizeof piece, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                nullptr, -1, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(t.rowSet->error().getErrorCode(), -10905) << t.rowSet->error().getErrorText();
  EXPECT_EQ(t.f.owner.connection.requests.size(), 1U);
}

TEST(RowSetLOB, AReplyWithoutTheAskedForDataEndsTheRead) {
  LOBRows t("hello world", 4);
  // Twice the same empty last chunk while the value is not at its end.
  for (int i = 0; i < 2; ++i) {
    testing::LOBBytes entry;
    for (int k = 0; k < 8; ++k) entry.push_back(static_cast<std::uint8_t>(kLocator + k));
    entry.push_back(4);
    testing::appendLE(entry, 0, 4);
    entry.insert(entry.end(), 3, 0);
    t.f.owner.connection.replies.push_back(
        PT::ReplyBuilder(0)
            .part(P::PartKind::READLOB_REPLY, Bytes(entry.begin(), entry.end()), 1)
            .bytes());
  }
  char buffer[64];
  std::int64_t indicator = 0;
  EXPECT_EQ(t.rowSet->getObject(2, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                nullptr, -1, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(t.rowSet->error().getErrorCode(), -10918);
  // Another locator in the reply than asked for is refused.
  LOBRows u("hello world", 4);
  testing::LOBBytes entry(8, 0x77);
  entry.push_back(6);
  testing::appendLE(entry, 1, 4);
  entry.insert(entry.end(), 3, 0);
  entry.push_back('x');
  u.f.owner.connection.replies.push_back(
      PT::ReplyBuilder(0)
          .part(P::PartKind::READLOB_REPLY, Bytes(entry.begin(), entry.end()), 1)
          .bytes());
  EXPECT_EQ(u.rowSet->getObject(2, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                nullptr, -1, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(u.rowSet->error().getErrorCode(), -10905);
}

TEST(RowSetLOB, AReadThatCannotReachTheLocatorsConnectionSaysWhy) {
  // The connection cannot join the one the locator names (0 is none); the
  // read fails with an error on the row set's list, not silently.
  LOBRows t("hello world", 4, ORVEX_SQLTYPE_NCLOB, 0);
  char buffer[64];
  std::int64_t indicator = 0;
  EXPECT_EQ(t.rowSet->getObject(2, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                nullptr, -1, false),
            ORVEX_NOT_OK);
  ASSERT_TRUE(t.rowSet->error().hasError());
  EXPECT_EQ(t.rowSet->error().getErrorCode(), -10319);
}

TEST(RowSetLOB, HandlesReadSearchMeasureAndClose) {
  LOBRows t("hello world", 11);
  Conversion::LOBVariable variable;
  std::int64_t indicator = 0;
  ASSERT_EQ(t.rowSet->getObject(2, &variable, 16, ORVEX_HOSTTYPE_ASCII_CLOB, &indicator, false,
                                nullptr, -1, false),
            ORVEX_OK);
  ASSERT_NE(variable.handle, nullptr);
  LOB& lob = *variable.handle;
  EXPECT_EQ(lob.getLength(), 11);
  char buffer[6];
  EXPECT_EQ(lob.getData(buffer, &indicator, sizeof buffer, nullptr, true), ORVEX_DATA_TRUNC);
  EXPECT_EQ(std::string(buffer), "hello");
  EXPECT_EQ(lob.getPosition(), 6);
  EXPECT_EQ(lob.getData(buffer, &indicator, sizeof buffer, nullptr, true), ORVEX_DATA_TRUNC);
  EXPECT_EQ(std::string(buffer), " worl");
  // A search for "wor" (server offset 6): the found position 7 and the data
  // from there.
  t.answerSearch(6);
  std::int64_t start = 1;
  std::int64_t found = 0;
  indicator = 0;
  EXPECT_EQ(lob.getData(buffer, &indicator, sizeof buffer, &start, "wor", 3, &found, true),
            ORVEX_OK);
  EXPECT_EQ(found, 7);
  EXPECT_EQ(std::string(buffer), "world");
  t.answerSearch(-1);
  found = 0;
  EXPECT_EQ(lob.getData(buffer, &indicator, 0, &start, "zz", 2, &found, false),
            ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(
      lob.getData(buffer, &indicator, 0, &start, std::string(257, 'z').data(), 257, &found, false),
      ORVEX_NOT_OK);
  EXPECT_EQ(t.rowSet->error().getErrorCode(), -10342);
  EXPECT_EQ(t.f.owner.connection.requests.size(), 2U);
  EXPECT_EQ(lob.close(), ORVEX_OK);
  // A move of the result set frees the row set's handles.
  EXPECT_TRUE(t.rowSet->checkLOB(&lob));
  t.rowSet->resetReadPosition();
  EXPECT_EQ(t.rowSet->getLOBCount(), 0U);
}

// A search reads from the match whether or not the caller asks where it
// is: without a found position, as with one, the data come from the match,
// not from where the last read stopped.
TEST(RowSetLOB, ASearchWithoutAFoundPositionReadsFromTheMatch) {
  LOBRows t("hello world", 11);
  LOB* lob = t.handle();
  ASSERT_NE(lob, nullptr);
  char buffer[6];
  std::int64_t indicator = 0;
  EXPECT_EQ(lob->getData(buffer, &indicator, sizeof buffer, nullptr, true), ORVEX_DATA_TRUNC);
  EXPECT_EQ(std::string(buffer), "hello");
  t.answerSearch(6);  // "wor" at server offset 6: position 7
  std::int64_t start = 1;
  EXPECT_EQ(lob->getData(buffer, &indicator, sizeof buffer, &start, "wor", 3, nullptr, true),
            ORVEX_OK);
  EXPECT_EQ(std::string(buffer), "world");
  EXPECT_EQ(lob->close(), ORVEX_OK);
}

// A row set keeps a handle alive only when asked through setKeepAlive: an
// indicator of -7 on a handle read (what a prepared statement's output
// parameter takes as that ask) is cleared, and the handle stays with the
// row set.
TEST(RowSetLOB, AHandleReadDoesNotTakeTheIndicatorAsAKeepAlive) {
  LOBRows t("hello world", 11);
  Conversion::LOBVariable variable;
  std::int64_t indicator = -7;
  ASSERT_EQ(t.rowSet->getObject(2, &variable, 16, ORVEX_HOSTTYPE_ASCII_CLOB, &indicator, false,
                                nullptr, -1, false),
            ORVEX_OK);
  ASSERT_NE(variable.handle, nullptr);
  EXPECT_EQ(dynamic_cast<KeepAliveLOBHost*>(variable.owner), nullptr);
  EXPECT_TRUE(t.rowSet->checkLOB(variable.handle));
  EXPECT_NE(indicator, -7);
  EXPECT_EQ(variable.handle->close(), ORVEX_OK);
}

TEST(RowSetLOB, KeepAliveMovesTheHandleToTheConnection) {
  LOBRows t("hello world", 4);
  Conversion::LOBVariable variable;
  std::int64_t indicator = 0;
  ASSERT_EQ(t.rowSet->getObject(2, &variable, 16, ORVEX_HOSTTYPE_ASCII_CLOB, &indicator, false,
                                nullptr, -1, false),
            ORVEX_OK);
  LOB* original = variable.handle;
  ASSERT_EQ(t.rowSet->setKeepAlive(true, &variable.owner, &variable.handle, false), ORVEX_OK);
  ASSERT_NE(variable.handle, original);
  auto* host = dynamic_cast<KeepAliveLOBHost*>(variable.owner);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(variable.handle->getRow(), 1);  // the first keep-alive index
  EXPECT_EQ(variable.handle->getIndex(), 1);
  // A second keep-alive through the same variable reaches the connection.
  EXPECT_EQ(host->setKeepAlive(true, &variable.owner, &variable.handle, false), ORVEX_NOT_OK);
  // The row set moves on; the kept-alive copy still reads, from the
  // server past its stored chunk.
  t.rowSet->resetReadPosition();
  t.answerNextRead(5, 7);
  char buffer[32];
  EXPECT_EQ(variable.handle->getLength(), 11);
  EXPECT_EQ(variable.handle->getData(buffer, &indicator, sizeof buffer, nullptr, true), ORVEX_OK);
  EXPECT_EQ(std::string(buffer), "hello world");
  EXPECT_EQ(variable.handle->close(), ORVEX_OK);
  EXPECT_FALSE(host->checkLOB(variable.handle));
  EXPECT_EQ(host->getReadLOBCount(), 0U);
}

// Memory running out at any step of a keep-alive: the LOB stays with the
// row set and reads on while the copies could not be made; once they are
// made but cannot be filed with the connection the variable holds no
// handle (the row set keeps its own). Nothing is left allocated either way.
TEST(RowSetLOB, AKeepAliveWithoutMemoryLeavesNothingBehind) {
  int stayed = 0;
  int unfiled = 0;
  for (std::size_t k = 0;; ++k) {
    SCOPED_TRACE(k);
    LOBRows t("hello world", 4);
    Conversion::LOBVariable variable;
    std::int64_t indicator = 0;
    ASSERT_EQ(t.rowSet->getObject(2, &variable, 16, ORVEX_HOSTTYPE_ASCII_CLOB, &indicator, false,
                                  nullptr, -1, false),
              ORVEX_OK);
    LOB* original = variable.handle;
    LOBOwner* owner = variable.owner;
    const std::ptrdiff_t before = t.f.allocator.live_blocks();
    t.f.allocator.fail_after(k);
    const ORVEX_Retcode rc = t.rowSet->setKeepAlive(true, &variable.owner, &variable.handle, false);
    t.f.allocator.stop_failing();
    if (rc == ORVEX_OK) {
      EXPECT_GE(k, 3U);  // the host, both copies and their filing take memory
      EXPECT_NE(variable.handle, original);
      break;
    }
    EXPECT_EQ(t.rowSet->error().getErrorCode(), -10760);
    if (variable.handle == original) {
      ++stayed;
      EXPECT_EQ(variable.owner, owner);
      EXPECT_EQ(variable.handle->getLength(), 11);
    } else {
      ++unfiled;
      EXPECT_EQ(variable.handle, nullptr);
      EXPECT_NE(variable.owner, owner);
    }
    // What the keep-alive allocated is freed again, but for the
    // connection's host once it was made.
    EXPECT_LE(t.f.allocator.live_blocks() - before, 1);
    ASSERT_LT(k, 50U);
  }
  EXPECT_GT(stayed, 0);
  EXPECT_GT(unfiled, 0);
}

}  // namespace
}  // namespace ORVEX
