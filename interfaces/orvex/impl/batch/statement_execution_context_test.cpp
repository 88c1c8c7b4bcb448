#include "interfaces/orvex/impl/batch/statement_execution_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/batch/testing/split_batch_fixture.h"
#include "interfaces/orvex/impl/partitioning/key_hash.h"
#include "interfaces/orvex/impl/preparedstatement/split_batch_executor.h"

namespace ORVEX {
namespace {

using testing::KeyEntry;
using testing::PartitionEntry;
using testing::PartitionInfoWriter;
using testing::SplitBatchFixture;

std::uint32_t partitionOf(const std::string& key, std::uint32_t partitions) {
  return hashPartitionKey(key.data(), key.size()) % partitions + 1;
}

// A hash node on `key` (parameter, letter) over volumes 1 and 2.
std::vector<std::uint8_t> hashOverTwoVolumes(KeyEntry key) {
  return PartitionInfoWriter(2).data({key}, {{1, {1}}, {2, {2}}});
}

TEST(SplitBatch, EachRowGoesOverTheConnectionOfItsHashPartition) {
  ASSERT_NE(splitBatchExecutor().execute, nullptr);
  SplitBatchFixture f;
  ASSERT_EQ(f.prepare({hashOverTwoVolumes({1, 'I'})}), ORVEX_OK);
  ASSERT_EQ(f.s->getParseInfo()->locations().size(), 2u);
  std::vector<std::int32_t> keys;
  std::vector<std::string> texts;
  int onFirst = 0;
  bool secondSeen = false;
  for (std::int32_t k = 0; k < 12; ++k) {
    keys.push_back(k * 37);
    texts.push_back("v" + std::to_string(k));
    if (partitionOf(std::to_string(k * 37), 2) == 1) {
      ++onFirst;
    } else {
      secondSeen = true;
    }
  }
  ASSERT_TRUE(onFirst > 0 && secondSeen);
  f.bind(keys, texts);
  // The first row of volume 2 prepares the statement there; then the
  // replies of connection 1 and 2.
  f.c.replies.push_back(SplitBatchFixture::reprepareReply(78));
  std::vector<std::int32_t> ones1(static_cast<std::size_t>(onFirst), 1);
  std::vector<std::int32_t> ones2(static_cast<std::size_t>(12 - onFirst), 1);
  f.c.replies.push_back(SplitBatchFixture::rowsReply(ones1));
  f.c.replies.push_back(SplitBatchFixture::rowsReply(ones2));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.s->error().getErrorText();
  EXPECT_EQ(f.executes(), "1:" + std::to_string(onFirst) + " 2:" + std::to_string(12 - onFirst));
  EXPECT_EQ(f.rowStatus(), std::vector<std::int32_t>(12, 1));
  EXPECT_EQ(f.s->batchRowsAffected(), 12);
  EXPECT_EQ(f.s->getParseInfo()->getStatementId(2).id, 78);
  // Each key's field (type code 3, the value little-endian) is in the
  // request of its partition's connection only.
  std::vector<std::string> parameters;
  for (const auto& request : f.c.requests) {
    for (const std::string& word : testing::P::testing::firstSegmentWords(request)) {
      if (word.rfind("32:", 0) == 0) parameters.push_back(word);
    }
  }
  ASSERT_EQ(parameters.size(), 2u);
  for (const std::int32_t key : keys) {
    char field[16];
    std::snprintf(field, sizeof field, "03%02X%02X%02X%02X", key & 0xFF, (key >> 8) & 0xFF,
                  (key >> 16) & 0xFF, (key >> 24) & 0xFF);
    const std::size_t own = partitionOf(std::to_string(key), 2) - 1;
    EXPECT_NE(parameters[own].find(field), std::string::npos) << key;
    EXPECT_EQ(parameters[1 - own].find(field), std::string::npos) << key;
  }
}

TEST(SplitBatch, ARowWhosePartitionCannotBeComputedGoesToThePrimary) {
  SplitBatchFixture f;
  // The key is parameter 2 read as an integer literal: "abc" has no key.
  ASSERT_EQ(f.prepare({hashOverTwoVolumes({2, 'I'})}), ORVEX_OK);
  std::vector<std::string> texts;
  std::int32_t second = -1;
  for (std::int32_t k = 0; k < 20 && second < 0; ++k) {
    if (partitionOf(std::to_string(k), 2) == 2) second = k;
  }
  ASSERT_GE(second, 0);
  f.bind({1, 2, 3}, {std::to_string(second), "abc", std::to_string(second)});
  f.c.replies.push_back(SplitBatchFixture::reprepareReply(78));
  f.c.replies.push_back(SplitBatchFixture::rowsReply({1}));
  f.c.replies.push_back(SplitBatchFixture::rowsReply({1, 1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.s->error().getErrorText();
  EXPECT_EQ(f.executes(), "1:1 2:2");
  EXPECT_EQ(f.rowStatus(), (std::vector<std::int32_t>{1, 1, 1}));
}

TEST(SplitBatch, AServerErrorFailsOnlyTheRowsItMarksAndRowsNotReachedAreReported) {
  SplitBatchFixture f;
  // Every key in partition 1: one stream request of three rows, the server
  // failing the second.
  ASSERT_EQ(f.prepare({PartitionInfoWriter(2).data({{1, 'I'}}, {{1, {1}}, {2, {2}}})}), ORVEX_OK);
  std::vector<std::int32_t> keys;
  for (std::int32_t k = 0; keys.size() < 3; ++k) {
    if (partitionOf(std::to_string(k), 2) == 1) keys.push_back(k);
  }
  f.bind(keys, {"a", "b", "c"});
  f.c.outcomes.push_back({ORVEX_OK, 0});         // sqlasend
  f.c.outcomes.push_back({ORVEX_NOT_OK, 301});   // sqlareceive: one error entry
  f.c.replies.push_back(SplitBatchFixture::rowsReply({1, -3, 1}));
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  EXPECT_EQ(f.rowStatus(), (std::vector<std::int32_t>{1, -2, 1}));
  EXPECT_EQ(f.s->batchRowsAffected(), 2);
  ASSERT_EQ(f.s->error().getErrorCount(), 1u);
  EXPECT_EQ(f.s->error().getErrorCode(0), 301);
}

TEST(SplitBatch, AConversionFailureLeavesEarlierRowsUnexecutedAndLaterRowsNotProcessed) {
  SplitBatchFixture f;
  ASSERT_EQ(f.prepare({hashOverTwoVolumes({1, 'I'})}), ORVEX_OK);
  std::vector<std::int32_t> keys;
  for (std::int32_t k = 0; keys.size() < 4; ++k) {
    if (partitionOf(std::to_string(k), 2) == 1) keys.push_back(k);
  }
  f.bind(keys, {"a", "b", "c", "d"});
  // Row 3's text as an invalid length: its conversion fails.
  f.textLengths[2] = -7;
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  const std::vector<std::int32_t> status = f.rowStatus();
  // Rows 1 and 2 were put into unsent requests: not executed (0); row 3
  // failed; row 4 never reached.
  EXPECT_EQ(status, (std::vector<std::int32_t>{0, 0, -2, -2}));
  ASSERT_EQ(f.s->error().getErrorCount(), 2u);
  EXPECT_EQ(f.s->error().getErrorCode(1), -10512);  // row not processed
  EXPECT_EQ(f.executes(), "");                       // nothing was sent
}

TEST(SplitBatch, OneLocationOrOneRowKeepsTheSingleRequest) {
  SplitBatchFixture f;
  ASSERT_EQ(f.prepare({PartitionInfoWriter(2).data({{1, 'I'}}, {{1, {1}}})}), ORVEX_OK);
  f.bind({1, 2}, {"a", "b"});
  EXPECT_FALSE(f.s->splitsBatch());
  SplitBatchFixture g;
  ASSERT_EQ(g.prepare({hashOverTwoVolumes({1, 'I'})}), ORVEX_OK);
  g.bind({1}, {"a"});
  EXPECT_FALSE(g.s->splitsBatch());
}

TEST(SplitBatch, RoundRobinTablesTakeBlocksOfRowsStreamAfterStream) {
  SplitBatchFixture f;
  ASSERT_EQ(f.prepare({PartitionInfoWriter(1).data({}, {{0, {1, 2}}})}), ORVEX_OK);
  std::vector<std::int32_t> keys(10);
  std::vector<std::string> texts(10, "x");
  f.bind(keys, texts);
  f.c.replies.push_back(SplitBatchFixture::reprepareReply(78));
  f.c.replies.push_back(SplitBatchFixture::rowsReply(std::vector<std::int32_t>(6, 1)));
  f.c.replies.push_back(SplitBatchFixture::rowsReply(std::vector<std::int32_t>(4, 1)));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.s->error().getErrorText();
  // Block size 10 / 2 = 5: a block holds 6 rows.
  EXPECT_EQ(f.executes(), "1:6 2:4");
  // The requests of round-robin streams execute where they arrive.
  const std::vector<std::string> words = testing::P::testing::firstSegmentWords(f.c.requests.back());
  EXPECT_NE(words[0].find("options 16"), std::string::npos) << words[0];
}

TEST(SplitBatch, StaleRoutingOnTheFirstExchangeRunsTheBatchAgainPreparedAnew) {
  SplitBatchFixture f;
  ASSERT_EQ(f.prepare({hashOverTwoVolumes({1, 'I'})}), ORVEX_OK);
  std::vector<std::int32_t> keys;
  for (std::int32_t k = 0; keys.size() < 3; ++k) {
    if (partitionOf(std::to_string(k), 2) == 1) keys.push_back(k);
  }
  f.bind(keys, {"a", "b", "c"});
  f.c.outcomes.push_back({ORVEX_OK, 0});            // sqlasend
  f.c.outcomes.push_back({ORVEX_NOT_OK, 716});      // sqlareceive: prepare again
  f.c.outcomes.push_back({ORVEX_OK, 0});            // the PREPARE on connection 1
  f.c.replies.push_back(SplitBatchFixture::rowsReply({-3, -3, -3}));
  f.c.replies.push_back(SplitBatchFixture::reprepareReply(79));
  f.c.replies.push_back(SplitBatchFixture::rowsReply({1, 1, 1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.s->error().getErrorText();
  EXPECT_EQ(f.executes(), "1:3 1:3");
  EXPECT_EQ(f.rowStatus(), (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(f.s->getParseInfo()->getStatementId(1).id, 79);
  EXPECT_EQ(f.s->error().getErrorCount(), 0u);
}

TEST(SplitBatch, ARowThatFitsNoRequestFailsWithItsOwnErrorAndNoEmptyRequestGoesOut) {
  SplitBatchFixture f;
  f.c.packets.packetSize = 4096;
  ASSERT_EQ(f.prepare({hashOverTwoVolumes({1, 'I'})}), ORVEX_OK);
  std::vector<std::int32_t> keys;
  for (std::int32_t k = 0; keys.size() < 2; ++k) {
    if (partitionOf(std::to_string(k), 2) == 1) keys.push_back(k);
  }
  f.bind(keys, {"a", "b"});
  // Row 2's text larger than any request of the connection.
  std::vector<char> large(5000, 'x');
  std::int64_t lengths[2] = {1, static_cast<std::int64_t>(large.size())};
  std::vector<char> texts(large.size() * 2, 'y');
  ASSERT_EQ(f.s->bindParameter(2, ORVEX_HOSTTYPE_ASCII, texts.data(), lengths,
                               static_cast<std::int64_t>(large.size()), 38, 32767, false),
            ORVEX_OK);
  f.c.replies.push_back(SplitBatchFixture::rowsReply({1}));
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  const std::vector<std::int32_t> status = f.rowStatus();
  EXPECT_EQ(status[1], -2);
  // No empty request went out for it: row 1 was sent alone, and row 2
  // failed with its own error.
  EXPECT_EQ(f.executes(), "1:1");
  EXPECT_EQ(status[0], 1);
  ASSERT_EQ(f.s->error().getErrorCount(), 1u);
  EXPECT_EQ(f.s->error().getErrorCode(0), -10924);  // request packet too large
}

// Outside auto-commit, a reply after which the stream's connection is no
// longer in the write transaction means the server rolled its work back:
// every row of the request fails (runtime error 155 when the server said
// nothing) and the batch stops. In auto-commit every reply ends the
// transaction; a request that failed whole on a connection that was no
// member yet rolled nothing back.
TEST(SplitBatch, RowsOfAWorkTheServerRolledBackFail) {
  struct Case {
    const char* name;
    bool autoCommit;
    bool memberBefore;
    bool memberAfter;
    std::int32_t serverError;
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> status;
    std::vector<std::int32_t> codes;  // of the statement's errors, in order
  };
  const Case cases[] = {
      {"silent rollback", false, true, false, 0, {1, 1, 1}, {-2, -2, -2}, {-10999, -10512, -10512}},
      {"rollback, error", false, true, false, 301, {1, -3, 1}, {-2, -2, -2}, {301, -10512, -10512}},
      {"still a member", false, true, true, 0, {1, 1, 1}, {1, 1, 1}, {}},
      {"auto-commit", true, true, false, 0, {1, 1, 1}, {1, 1, 1}, {}},
      {"never joined", false, false, false, 301, {-3, -3, -3}, {-2, -2, -2}, {301, -10511, -10511}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplitBatchFixture f;
    f.c.settings.autoCommit = c.autoCommit;
    ASSERT_EQ(f.prepare({PartitionInfoWriter(2).data({{1, 'I'}}, {{1, {1}}, {2, {2}}})}), ORVEX_OK);
    std::vector<std::int32_t> keys;
    for (std::int32_t k = 0; keys.size() < 3; ++k) {
      if (partitionOf(std::to_string(k), 2) == 1) keys.push_back(k);
    }
    f.bind(keys, {"a", "b", "c"});
    if (!c.memberBefore) f.c.notWriteMembers = {1};
    f.c.duringReceive = [&f, &c] {
      f.c.notWriteMembers.clear();
      if (!c.memberAfter) f.c.notWriteMembers = {1};
    };
    if (c.serverError != 0) {
      f.c.outcomes.push_back({ORVEX_OK, 0});                  // sqlasend
      f.c.outcomes.push_back({ORVEX_NOT_OK, c.serverError});  // sqlareceive
    }
    f.c.replies.push_back(SplitBatchFixture::rowsReply(c.counts));
    const ORVEX_Retcode rc = f.s->dispatchExecute();
    EXPECT_EQ(rc, c.codes.empty() ? ORVEX_OK : ORVEX_NOT_OK) << f.s->error().getErrorText();
    EXPECT_EQ(f.rowStatus(), c.status);
    std::vector<std::int32_t> codes;
    for (std::uint32_t i = 0; i < f.s->error().getErrorCount(); ++i) {
      codes.push_back(f.s->error().getErrorCode(i));
    }
    EXPECT_EQ(codes, c.codes);
    if (c.codes.size() > 0 && c.codes[0] == -10999) {
      EXPECT_STREQ(f.s->error().getErrorText(0),
                   "Internal Error: split batch execute rolled back but server did not set an "
                   "error");
    }
  }
}

}  // namespace
}  // namespace ORVEX
