#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"
#include "interfaces/orvex/impl/preparedstatement/testing/write_lob_entries.h"

namespace ORVEX {
namespace {

using testing::load32;
using testing::partOf;
using testing::PreparedStatementFixture;
using testing::prepareReply;
using testing::WriteLOBEntry;
namespace P = Communication::Protocol;
using P::testing::Bytes;
using P::testing::ReplyBuilder;

constexpr std::uint8_t BLOB = 27;
constexpr std::uint8_t LOCATOR_BYTE = 0x55;

// The execute reply: one row inserted, the locator of the one LOB.
Bytes executeReply() {
  return ReplyBuilder(2)
      .part(P::PartKind::ROWSAFFECTED, testing::rowCounts({1}), 1)
      .part(P::PartKind::WRITELOB_REPLY, Bytes(8, LOCATOR_BYTE), 1)
      .bytes();
}

std::vector<WriteLOBEntry> writeLOBEntries(PreparedStatementFixture& f, std::size_t first) {
  return testing::writeLOBEntries(f, first, LOCATOR_BYTE);
}

TEST(PreparedStatementLOB, AValueLargerThanThePacketGoesInPieces) {
  PreparedStatementFixture f;
  f.c.packets.packetSize = 8192;
  ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, {{BLOB}})), ORVEX_OK)
      << f.errorText();
  std::string value = testing::patternedBytes(20000, 13, 1);
  std::int64_t length = static_cast<std::int64_t>(value.size());
  ASSERT_EQ(f.s->bindParameter(1, ORVEX_HOSTTYPE_BINARY, value.data(), &length,
                               static_cast<std::int64_t>(value.size()), 38, 32767, false),
            ORVEX_OK);
  f.c.replies.push_back(executeReply());
  for (int i = 0; i < 8; ++i) f.c.replies.push_back(ReplyBuilder(0).bytes());
  ASSERT_EQ(f.s->execute(false), ORVEX_OK) << f.errorText();
  // The descriptor in the row and the data behind the row.
  P::Part parameters = partOf(f.c.requests[1], 32);
  ASSERT_TRUE(parameters.isValid());
  const std::uint8_t* row = parameters.getData();
  EXPECT_EQ(row[0], BLOB);
  EXPECT_EQ(row[1], 2);  // data included, more to come
  const std::uint32_t inline_ = load32(row + 2);
  const std::uint32_t position = load32(row + 6);
  EXPECT_EQ(position, 10U);
  EXPECT_GT(inline_, 0U);
  EXPECT_EQ(inline_ % 8, 0U);
  std::string sent(reinterpret_cast<const char*>(row + position), inline_);
  const std::vector<WriteLOBEntry> entries = writeLOBEntries(f, 2);
  ASSERT_GE(entries.size(), 2U);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].options, i + 1 == entries.size() ? 6 : 2) << i;
    EXPECT_LE(entries[i].data.size(), 8192U);
    sent += entries[i].data;
  }
  EXPECT_EQ(sent, value);
}

// Requests whose large binary pieces stay in the application's buffer
// leave as the same bytes as requests with every piece copied: pieces as
// large as the packet, pieces around the smallest one borrowed, an empty
// value, several values in one request and a last piece too small to
// borrow. `unfinished` is the count of values the EXECUTE cannot take
// whole (the locators its reply brings).
TEST(PreparedStatementLOB, BorrowedPiecesLeaveTheSameRequestsAsCopiedOnes) {
  struct Case {
    const char* name;
    std::uint64_t packetSize;
    std::vector<std::size_t> values;
    std::size_t unfinished;
    bool borrows;
  };
  const std::size_t smallest = Conversion::WriteLOB::kBorrowedPieceAtLeast;
  const Case cases[] = {
      {"pieces as large as the packet", 65536, {300000}, 1, true},
      {"pieces just too small to borrow", smallest, {5 * smallest}, 1, false},
      {"pieces just large enough to borrow", smallest + 512, {5 * smallest}, 1, true},
      {"an empty value beside a large one", 65536, {0, 200000}, 1, true},
      {"several values in one request", 131072, {100000, 100000, 100000}, 2, true},
      {"a last piece too small to borrow", 65536, {3 * 65536 + 10}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      values.push_back(testing::patternedBytes(c.values[i], 7 + 2 * static_cast<unsigned>(i), 3));
    }
    std::vector<std::vector<std::uint8_t>> sent[2];
    for (const bool borrowing : {false, true}) {
      PreparedStatementFixture f;
      f.c.packets.packetSize = c.packetSize;
      f.c.borrowing = borrowing;
      const std::vector<testing::ParameterSpec> blobs(c.values.size(), {BLOB});
      ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, blobs)), ORVEX_OK)
          << f.errorText();
      std::vector<std::int64_t> lengths;
      for (const std::string& v : values) lengths.push_back(static_cast<std::int64_t>(v.size()));
      for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(f.s->bindParameter(static_cast<std::int32_t>(i + 1), ORVEX_HOSTTYPE_BINARY,
                                     values[i].data(), &lengths[i], lengths[i], 38, 32767, false),
                  ORVEX_OK);
      }
      f.c.replies.push_back(ReplyBuilder(2)
                                .part(P::PartKind::ROWSAFFECTED, testing::rowCounts({1}), 1)
                                .part(P::PartKind::WRITELOB_REPLY,
                                      Bytes(8 * c.unfinished, LOCATOR_BYTE),
                                      static_cast<std::int32_t>(c.unfinished))
                                .bytes());
      for (int i = 0; i < 64; ++i) f.c.replies.push_back(ReplyBuilder(0).bytes());
      ASSERT_EQ(f.s->execute(false), ORVEX_OK) << f.errorText();
      EXPECT_EQ(f.c.borrowedPieces > 0, borrowing && c.borrows) << f.c.borrowedPieces;
      sent[borrowing] = f.c.requests;
    }
    ASSERT_EQ(sent[0].size(), sent[1].size());
    for (std::size_t i = 0; i < sent[0].size(); ++i) {
      EXPECT_TRUE(sent[0][i] == sent[1][i]) << "request " << i;
    }
  }
}

// The execution sent again (after a reconnect, or prepared anew) carries
// the value from its start, and the pieces follow the reply of the request
// that went through.
TEST(PreparedStatementLOB, AValueSentAgainStartsOver) {
  for (const std::int32_t code : {-10108, 716}) {
    SCOPED_TRACE(code);
    PreparedStatementFixture f;
    f.c.packets.packetSize = 8192;
    ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, {{BLOB}})), ORVEX_OK)
        << f.errorText();
    std::string value = testing::patternedBytes(20000, 11, 5);
    std::int64_t length = static_cast<std::int64_t>(value.size());
    ASSERT_EQ(f.s->bindParameter(1, ORVEX_HOSTTYPE_BINARY, value.data(), &length, length, 38, 32767,
                                 false),
              ORVEX_OK);
    f.c.outcomes.push_back({ORVEX_NOT_OK, code});
    f.c.replies.push_back(ReplyBuilder(2).bytes());
    if (code == 716) f.c.replies.push_back(prepareReply(2, 7, {{BLOB}}));
    f.c.replies.push_back(executeReply());
    for (int i = 0; i < 8; ++i) f.c.replies.push_back(ReplyBuilder(0).bytes());
    ASSERT_EQ(f.s->execute(false), ORVEX_OK) << f.errorText();
    const std::size_t execute = code == 716 ? 3 : 2;
    P::Part parameters = partOf(f.c.requests[execute], 32);
    ASSERT_TRUE(parameters.isValid());
    const std::uint8_t* row = parameters.getData();
    std::string sent(reinterpret_cast<const char*>(row + load32(row + 6)), load32(row + 2));
    for (const WriteLOBEntry& entry : writeLOBEntries(f, execute + 1)) sent += entry.data;
    EXPECT_EQ(sent, value);
  }
}

TEST(PreparedStatementLOB, LocatorsMustMatchTheValuesWaitingForThem) {
  PreparedStatementFixture f;
  f.c.packets.packetSize = 4096;
  ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, {{BLOB}})), ORVEX_OK);
  std::string value(10000, 'x');
  std::int64_t length = 10000;
  f.s->bindParameter(1, ORVEX_HOSTTYPE_BINARY, value.data(), &length, 10000, 38, 32767, false);
  f.c.replies.push_back(
      ReplyBuilder(2).part(P::PartKind::ROWSAFFECTED, testing::rowCounts({1}), 1).bytes());
  EXPECT_EQ(f.s->execute(false), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10911);
  f.c.replies.push_back(ReplyBuilder(2)
                            .part(P::PartKind::ROWSAFFECTED, testing::rowCounts({1}), 1)
                            .part(P::PartKind::WRITELOB_REPLY, Bytes(16, LOCATOR_BYTE), 2)
                            .bytes());
  EXPECT_EQ(f.s->execute(false), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10912);
}

TEST(PreparedStatementLOB, AHandleTakesItsDataAfterTheExecution) {
  PreparedStatementFixture f;
  ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, {{BLOB}})), ORVEX_OK);
  Conversion::LOBVariable variable;
  ASSERT_EQ(f.s->bindParameter(1, ORVEX_HOSTTYPE_BLOB, &variable, nullptr, 16, 38, 32767, false),
            ORVEX_OK);
  f.c.replies.push_back(executeReply());
  ASSERT_EQ(f.s->execute(false), ORVEX_OK) << f.errorText();
  ASSERT_NE(variable.handle, nullptr);
  EXPECT_EQ(variable.owner, static_cast<LOBOwner*>(f.s));
  const std::size_t before = f.c.requests.size();
  for (int i = 0; i < 3; ++i) f.c.replies.push_back(ReplyBuilder(0).bytes());
  std::int64_t three = 3;
  EXPECT_EQ(variable.handle->putData("abc", &three), ORVEX_OK) << f.errorText();
  EXPECT_EQ(variable.handle->putData("de", nullptr), ORVEX_OK) << f.errorText();
  EXPECT_EQ(variable.handle->close(), ORVEX_OK) << f.errorText();
  const std::vector<WriteLOBEntry> entries = writeLOBEntries(f, before);
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].options, 2);
  EXPECT_EQ(entries[0].data, "abc");
  EXPECT_EQ(entries[1].data, "");  // no length indicator: no bytes
  EXPECT_EQ(entries[2].options, 6);
  EXPECT_EQ(entries[2].data, "");
  // A handle of the previous execution is gone with the next one.
  f.c.replies.push_back(executeReply());
  EXPECT_EQ(f.s->execute(false), ORVEX_OK);
  EXPECT_EQ(f.s->getLOBCount(), 1U);
}

TEST(PreparedStatementLOB, DataAtExecuteGoesWholeBehindTheRow) {
  PreparedStatementFixture f;
  ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?)", prepareReply(2, 7, {{BLOB}})), ORVEX_OK);
  char buffer[4] = {};
  std::int64_t atExecute = -2;
  ASSERT_EQ(f.s->bindParameter(1, ORVEX_HOSTTYPE_BINARY, buffer, &atExecute, 4, 38, 32767, false),
            ORVEX_OK);
  ASSERT_EQ(f.s->execute(false), ORVEX_NEED_DATA);
  std::int16_t index = 0;
  void* address = nullptr;
  ASSERT_EQ(f.s->nextParameter(index, address), ORVEX_NEED_DATA);
  std::int64_t three = 3;
  ASSERT_EQ(f.s->putData("abc", &three), ORVEX_OK);
  f.c.replies.push_back(
      ReplyBuilder(2).part(P::PartKind::ROWSAFFECTED, testing::rowCounts({1}), 1).bytes());
  ASSERT_EQ(f.s->nextParameter(index, address), ORVEX_OK) << f.errorText();
  P::Part parameters = partOf(f.c.requests.back(), 32);
  ASSERT_TRUE(parameters.isValid());
  const std::uint8_t* row = parameters.getData();
  EXPECT_EQ(row[1], 6);  // data included, last data
  EXPECT_EQ(load32(row + 2), 3U);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(row + load32(row + 6)), 3), "abc");
}

}  // namespace
}  // namespace ORVEX
