// A batch of SQL texts against the test server: each text its own direct
// execution, the failing one marked in the row status with its error kept,
// the others committed as SQLite shows; a query is refused when it is
// added.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement/testing/statement_server.h"

namespace ORVEX {
namespace {

using testing::Rows;
using testing::StatementServer;

TEST(StatementBatchAgainstTestServer, EachTextRunsOnItsOwn) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  StatementServer server;
  ASSERT_TRUE(server.connected()) << server.failure();
  ASSERT_TRUE(server.run("CREATE TABLE B (A INTEGER)"));
  server.connection().setAutoCommit(true);
  Statement* s = server.statement();
  ASSERT_NE(s, nullptr);
  for (const char* text : {"INSERT INTO B VALUES (1)", "INSERT INTO MISSING VALUES (2)",
                           "INSERT INTO B VALUES (3), (4)"}) {
    ASSERT_EQ(s->addBatch(text, -3, ORVEX_StringEncodingType::UTF8), ORVEX_OK) << text;
  }
  EXPECT_EQ(s->addBatch("  select * from B", -3, ORVEX_StringEncodingType::UTF8), ORVEX_NOT_OK);
  EXPECT_EQ(s->error().getErrorCode(), -10603);
  EXPECT_EQ(s->executeBatch(), ORVEX_OK);
  EXPECT_EQ(std::vector<std::int32_t>(s->getRowStatus(), s->getRowStatus() + 3),
            (std::vector<std::int32_t>{1, -2, 2}));
  EXPECT_EQ(s->getRowsAffected(), 3);
  EXPECT_EQ(s->error().getErrorCode(), 9101) << s->error().getErrorText();
  EXPECT_NE(std::string(s->error().getErrorText()).find("MISSING"), std::string::npos)
      << s->error().getErrorText();
  server.release(s);
  Rows rows;
  ASSERT_TRUE(server.rows("SELECT A FROM B ORDER BY A", rows));
  EXPECT_EQ(rows, (Rows{{"1"}, {"3"}, {"4"}}));
}

}  // namespace
}  // namespace ORVEX
