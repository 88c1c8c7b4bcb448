// Batches of SQL texts on the recording connection: which texts addBatch
// refuses as queries (read character by character in the command
// encoding), the row status, rows affected, figures and errors that
// executeBatch gathers from its texts' executions, and a batch that is
// missing or cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::Bytes;
using testing::StatementFixture;
using testing::rowStatus;

constexpr ORVEX_StringEncodingType::Encoding UTF8 = ORVEX_StringEncodingType::UTF8;


// A write reply of function code `code` with `count` rows affected and a
// STATEMENT CONTEXT of processing time, CPU time and memory usage.
Bytes writeReply(std::int32_t count, std::int64_t time, std::int16_t code = 2) {
  Bytes context;
  for (const std::uint8_t id : {2, 7, 8}) {
    context.push_back(id);
    context.push_back(4);  // BIGINT
    P::testing::appendLE(context, static_cast<std::uint64_t>(time * id), 8);
  }
  // Workload replay: CPU time (id 4) and request status (16) `time`.
  Bytes replay;
  P::testing::appendLE(replay, 2, 2);
  for (const std::uint8_t id : {4, 16}) {
    replay.push_back(id);
    replay.push_back(4);
    P::testing::appendLE(replay, static_cast<std::uint64_t>(time), 8);
  }
  return P::testing::ReplyBuilder(code)
      .rowsAffected(count)
      .part(P::PartKind::STATEMENT_CONTEXT, context, 3)
      .part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, replay, 1)
      .bytes();
}

TEST(StatementBatch, AddBatchRefusesATextThatBeginsWithSelect) {
  constexpr std::int32_t QUERY = -10603;
  constexpr std::int32_t NOT_WHOLE = -10408;  // a malformed character is never sent
  struct Case {
    const char* text;
    std::int32_t refusal;  // 0: added
  };
  // The command encoding UTF-8 (CESU8SQL off): the test reads sequences.
  const Case cases[] = {
      {" (select 1 from t)", QUERY},
      {"\t\n\v\f\r((SeLeCt", QUERY},
      {"SELECT* FROM T", QUERY},
      {"SELECTION", QUERY},  // nothing after the T is read
      {"\xC1\x93"
       "ELECT 1",
       QUERY},  // the overlong form spells S
      {"WITH X AS (SELECT 1) SELECT * FROM X", 0},
      {"\xC2\xA0SELECT 1", 0},  // a no-break space is no blank
      {"SELEC", 0},
      {"INSERT INTO T SELECT 1", 0},
      {"", 0},
      {"SEL\x80"
       "ECT",
       NOT_WHOLE},
      {"SELEC\xE2\x82", NOT_WHOLE},
  };
  StatementFixture f;
  f.c.settings.cesu8Sql = false;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const ORVEX_Retcode rc = f.s->addBatch(k.text, -3, UTF8);
    EXPECT_EQ(rc, k.refusal != 0 ? ORVEX_NOT_OK : ORVEX_OK);
    EXPECT_EQ(f.s->error().getErrorCode(), k.refusal);
  }
  // The added texts are the batch: one request each (the empty one fails
  // before it is sent).
  for (int i = 0; i < 4; ++i) f.c.replies.push_back(writeReply(1, 1));
  EXPECT_EQ(f.s->executeBatch(), ORVEX_OK);
  EXPECT_EQ(f.c.requests.size(), 4u);
  EXPECT_EQ(rowStatus(*f.s), (std::vector<std::int32_t>{1, 1, 1, 1, -2}));
  EXPECT_EQ(f.s->error().getErrorCode(), -10601);
}

TEST(StatementBatch, OutcomesOfTheTextsAreGathered) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> failures;  // per text: 0 or the failure's code
    std::vector<std::int32_t> status;
    std::int64_t rowsAffected;
    ORVEX_Retcode result;
    std::int32_t errorCode;
  };
  const Case cases[] = {
      {"all succeed", {0, 0, 0}, {1, 1, 1}, 3, ORVEX_OK, 0},
      {"the second fails", {0, 259, 0}, {1, -2, 1}, 2, ORVEX_OK, 259},
      {"all fail", {259, 260, 261}, {-2, -2, -2}, 0, ORVEX_NOT_OK, 259},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StatementFixture f;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(f.s->addBatch("INSERT INTO T VALUES (1)", -3, UTF8), ORVEX_OK);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      f.c.outcomes.push_back({k.failures[i] == 0 ? ORVEX_OK : ORVEX_NOT_OK, k.failures[i]});
      f.c.replies.push_back(writeReply(1, static_cast<std::int64_t>(i) + 1));
    }
    EXPECT_EQ(f.s->executeBatch(), k.result);
    EXPECT_EQ(rowStatus(*f.s), k.status);
    EXPECT_EQ(f.s->getRowsAffected(), k.rowsAffected);
    EXPECT_EQ(f.s->error().getErrorCode(), k.errorCode);
    // Each failure stays in the list, in text order.
    std::uint64_t failed = 0;
    for (const std::int32_t code : k.failures) failed += code != 0 ? 1 : 0;
    EXPECT_EQ(f.s->error().getErrorCount(), failed);
    // The figures of every text, failed or not: times summed (1 + 2 + 3
    // times the option's id), memory the largest.
    EXPECT_EQ(f.s->getServerProcessingTime(), 12);
    EXPECT_EQ(f.s->getServerCPUTime(), 42);
    EXPECT_EQ(f.s->getServerMemoryUsage(), 24);
    // The replay figures of every text summed, failed or not (a failed
    // reply's figures are read too), the last text's status.
    const WorkloadReplayContext& replay = f.s->getWorkloadReplayContext();
    EXPECT_EQ(replay.figure(0), 6);
    EXPECT_EQ(replay.figure(WorkloadReplayContext::REQUEST_STATUS), 3);
  }
}

TEST(StatementBatch, AnUnknownCountIsSuccessWithoutInformation) {
  StatementFixture f;
  ASSERT_EQ(f.s->addBatch("UPDATE T SET A = 1", -3, UTF8), ORVEX_OK);
  ASSERT_EQ(f.s->addBatch("UPDATE T SET A = 2", -3, UTF8), ORVEX_OK);
  f.c.replies.push_back(writeReply(-1, 1, 3));
  f.c.replies.push_back(writeReply(4, 1, 3));
  EXPECT_EQ(f.s->executeBatch(), ORVEX_OK);
  EXPECT_EQ(rowStatus(*f.s), (std::vector<std::int32_t>{-3, 4}));
  EXPECT_EQ(f.s->getRowsAffected(), 4);
}

TEST(StatementBatch, NoBatchAndAClearedOne) {
  StatementFixture f;
  ASSERT_EQ(f.s->setRowArraySize(2), ORVEX_OK);
  f.s->setRowStatus(0, 7);
  EXPECT_EQ(f.s->executeBatch(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(rowStatus(*f.s), (std::vector<std::int32_t>{7, -2}));
  EXPECT_TRUE(f.c.requests.empty());
  ASSERT_EQ(f.s->addBatch("DELETE FROM T", -3, UTF8), ORVEX_OK);
  EXPECT_EQ(f.s->clearBatch(), ORVEX_OK);
  EXPECT_EQ(f.s->getRowArraySize(), 1u);
  EXPECT_EQ(f.s->executeBatch(), ORVEX_NO_DATA_FOUND);
  EXPECT_TRUE(f.c.requests.empty());
}

}  // namespace
}  // namespace ORVEX
