// The column translators a connection keeps from a finished result for its
// next result of the same columns (kept_columns.h), as an application sees
// them through the exported interface against the test server: a result
// whose columns differ from the kept ones only in a name, only in a type or
// in their number reads its own description and values; results that are
// open at the same time each keep their own; a statement executed again
// after a failed text, or a connection connected anew, reads as a new one
// does. One server for the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement_interface/testing/result_rows_text.h"
#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

class KeptColumnsAgainstTheServer : public testing::ConnectedTestServerSystemSuite {
 protected:
  void SetUp() override {
    ConnectedTestServerSystemSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    remakeTable("KC", {"CREATE TABLE KC (K INT, V VARCHAR(20), W VARCHAR(20))",
                       "INSERT INTO KC VALUES (1, 'Zürich', 'eins')",
                       "INSERT INTO KC VALUES (2, 'Genève', NULL)"});
  }

  // What a result shows of itself: each column's label and type code, then
  // each row's values as UTF-8 ("NULL" for null), or why it could not be
  // read.
  static std::string shown(ORVEX_ResultSet& r) {
    std::string out;
    ORVEX_ResultSetMetaData* m = r.getResultSetMetaData();
    if (m == nullptr) return "no metadata";
    for (std::int32_t c = 1; c <= m->getColumnCount(); ++c) {
      char label[64] = {};
      std::int64_t length = 0;
      if (m->getColumnLabel(c, label, ORVEX_StringEncodingType::UTF8, sizeof label, &length) !=
          ORVEX_OK) {
        return out + "no label " + std::to_string(c);
      }
      out += std::string(label) + ":" + std::to_string(m->getColumnType(c)) + " ";
    }
    return out + testing::rowsAsText(r, m->getColumnCount());
  }

  // `sql` on `s`, and what its result shows.
  static std::string query(ORVEX_Statement& s, const char* sql) {
    if (s.execute(sql, ORVEX_StringEncodingType::UTF8) != ORVEX_OK) {
      return std::string("failed: ") + s.error().getErrorText();
    }
    ORVEX_ResultSet* r = s.getResultSet();
    return r == nullptr ? "no result" : shown(*r);
  }

  // `sql` on a statement of its own, released after it.
  std::string queryOnNewStatement(const char* sql) {
    ORVEX_Statement* s = connection_->createStatement();
    if (s == nullptr) return "no statement";
    std::string out = query(*s, sql);
    connection_->releaseStatement(s);
    return out;
  }
};

// Each text after the one before it, on new statements and on one
// statement executed again: every result as it would read alone.
TEST_F(KeptColumnsAgainstTheServer, EachResultReadsItsOwnColumnsAfterAnother) {
  struct Case {
    const char* why;
    const char* sql;
    const char* shown;
  };
  const Case cases[] = {
      {"the first", "SELECT K, V FROM KC ORDER BY K", "K:3 V:9 |1 Zürich |2 Genève "},
      {"the same again", "SELECT K, V FROM KC ORDER BY K", "K:3 V:9 |1 Zürich |2 Genève "},
      {"another label only", "SELECT K, V AS TOWN FROM KC ORDER BY K",
       "K:3 TOWN:9 |1 Zürich |2 Genève "},
      {"another column of the same type and length", "SELECT K, W FROM KC ORDER BY K",
       "K:3 W:9 |1 eins |2 NULL "},
      {"the same label, another type", "SELECT K, CAST(K AS BIGINT) AS W FROM KC ORDER BY K",
       "K:3 W:4 |1 1 |2 2 "},
      {"one column more", "SELECT K, V, W FROM KC ORDER BY K",
       "K:3 V:9 W:9 |1 Zürich eins |2 Genève NULL "},
      {"one column fewer", "SELECT K FROM KC ORDER BY K", "K:3 |1 |2 "},
      {"the first once more", "SELECT K, V FROM KC ORDER BY K", "K:3 V:9 |1 Zürich |2 Genève "},
  };
  for (const Case& k : cases) EXPECT_EQ(queryOnNewStatement(k.sql), k.shown) << k.why;
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_NE(s, nullptr);
  for (const Case& k : cases) EXPECT_EQ(query(*s, k.sql), k.shown) << k.why << ", executed again";
  connection_->releaseStatement(s);
}

// Two results of the same columns open together, each read after the other
// was executed, and a statement released while the other's result is open.
TEST_F(KeptColumnsAgainstTheServer, ResultsOpenTogetherKeepTheirOwnColumns) {
  const char* sql = "SELECT K, V FROM KC ORDER BY K";
  const std::string expected = "K:3 V:9 |1 Zürich |2 Genève ";
  EXPECT_EQ(queryOnNewStatement(sql), expected);  // leaves its columns kept
  ORVEX_Statement* first = connection_->createStatement();
  ORVEX_Statement* second = connection_->createStatement();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->execute(sql), ORVEX_OK) << first->error().getErrorText();
  ASSERT_EQ(second->execute(sql), ORVEX_OK) << second->error().getErrorText();
  ORVEX_ResultSet* r1 = first->getResultSet();
  ORVEX_ResultSet* r2 = second->getResultSet();
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(shown(*r1), expected);
  connection_->releaseStatement(first);  // its columns kept while r2 reads its own
  EXPECT_EQ(queryOnNewStatement("SELECT K, W FROM KC ORDER BY K"), "K:3 W:9 |1 eins |2 NULL ");
  EXPECT_EQ(shown(*r2), expected);
  connection_->releaseStatement(second);
  EXPECT_EQ(queryOnNewStatement(sql), expected);
}

// A failed text between two executions of the same query, and a connection
// disconnected and connected anew in between.
TEST_F(KeptColumnsAgainstTheServer, AFailedTextOrANewSessionInBetweenChangesNothing) {
  const char* sql = "SELECT K, V FROM KC ORDER BY K";
  const std::string expected = "K:3 V:9 |1 Zürich |2 Genève ";
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(query(*s, sql), expected);
  EXPECT_NE(s->execute("SELECT NOTHING FROM NOWHERE"), ORVEX_OK);
  EXPECT_EQ(s->getResultSet(), nullptr);
  EXPECT_EQ(query(*s, sql), expected);
  connection_->releaseStatement(s);

  ASSERT_EQ(connection_->disconnect(), ORVEX_OK) << connection_->error().getErrorText();
  ASSERT_EQ(connectToTheSystem(*connection_), ORVEX_OK) << connection_->error().getErrorText();
  const std::string again = queryOnNewStatement(sql);
  // The table lives on the server, whatever the session.
  EXPECT_EQ(again, expected);
}

}  // namespace
}  // namespace ORVEX
