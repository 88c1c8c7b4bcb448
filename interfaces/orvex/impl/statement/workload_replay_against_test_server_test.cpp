// The workload replay figures and result hashes of the test server's
// replies (--workload-replay): the statement holds those of its execution,
// the result set adds those of its FETCH replies and appends the hash of
// each FETCH's rows to the hash of its first rows.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "interfaces/orvex/impl/statement/testing/statement_server.h"

namespace ORVEX {
namespace {

using testing::StatementServer;

constexpr int kCpuTime = 0;
constexpr int kWaitTime = 1;
constexpr int kMemoryUsed = 2;
constexpr int kStatus = WorkloadReplayContext::REQUEST_STATUS;

TEST(WorkloadReplayAgainstTestServer, StatementAndResultSetFigures) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  StatementServer server({"--workload-replay"});
  ASSERT_TRUE(server.connected()) << server.failure();
  // 40 rows: 32 with the execute reply, the rest with a FETCH.
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  Statement* s = server.execute(
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 40) "
      "SELECT X FROM C",
      rc);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(rc, ORVEX_OK) << s->error().getErrorText();
  const WorkloadReplayContext& statement = s->getWorkloadReplayContext();
  EXPECT_EQ(statement.figure(kStatus), 0);
  EXPECT_GT(statement.figure(kMemoryUsed), 0);
  EXPECT_EQ(statement.figure(kWaitTime), 0);
  const WorkloadReplayContext before = statement;
  ResultSet* r = s->getResultSet();
  ASSERT_NE(r, nullptr);
  const std::regex hash("[0-9a-f]{64}");
  EXPECT_TRUE(r->hasReplayHash());
  EXPECT_TRUE(std::regex_match(r->getReplayHash().c_str(), hash)) << r->getReplayHash().c_str();
  const WorkloadReplayContext& fetched = r->getWorkloadReplayContext();
  EXPECT_EQ(fetched.figure(kStatus), WorkloadReplayContext::NO_REQUEST_STATUS);
  EXPECT_EQ(fetched.figure(kMemoryUsed), 0);
  int rows = 0;
  while (r->next() == ORVEX_OK) ++rows;
  EXPECT_EQ(rows, 40);
  // One FETCH: its figures, its hash after the first one.
  EXPECT_EQ(fetched.figure(kStatus), 0);
  EXPECT_GT(fetched.figure(kMemoryUsed), 0);
  EXPECT_TRUE(std::regex_match(r->getReplayHash().c_str(), std::regex("[0-9a-f]{64},[0-9a-f]{64}")))
      << r->getReplayHash().c_str();
  // The statement's figures stay those of its execution.
  for (int i = 0; i < WorkloadReplayContext::FIGURE_COUNT; ++i) {
    EXPECT_EQ(statement.figure(i), before.figure(i)) << i;
  }
  EXPECT_GE(statement.figure(kCpuTime), 0);
  server.release(s);
}

}  // namespace
}  // namespace ORVEX
