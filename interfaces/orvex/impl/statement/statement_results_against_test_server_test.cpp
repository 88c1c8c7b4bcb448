// What executions leave in a statement, against the test server: a
// procedure's several results walked one after the other, the results the
// server leaves without metadata or first rows, the rows affected of
// writes with and without SIMULATE_NODATAFOUND, and the server figures of
// the execute and FETCH replies compared with the bytes of the rows. One
// server for the program; each test has its own tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"

namespace ORVEX {
namespace {

using testing::SessionRuntime;
using testing::TestServerSystem;

// "WITH ... SELECT 'r' || x AS V" of the rows r1 to r`n`, its quotes
// doubled when it stands inside a literal of CALL RESULTS.
std::string numberedRows(int n, bool quoted = false) {
  const std::string q = quoted ? "''" : "'";
  return "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < " +
         std::to_string(n) + ") SELECT " + q + "r" + q + " || X AS V FROM N";
}

// The bytes the server builds for the rows of `texts`, one text column.
std::int64_t rowBytes(const std::vector<std::string>& texts) {
  std::int64_t n = 0;
  for (const std::string& t : texts) {
    n += static_cast<std::int64_t>(Communication::Protocol::testing::textField(t).size());
  }
  return n;
}

std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> texts;
  for (int i = from; i <= to; ++i) texts.push_back("r" + std::to_string(i));
  return texts;
}

class StatementResultsAgainstTheServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { system_ = new TestServerSystem({"a,master"}); }
  static void TearDownTestSuite() {
    delete system_;
    system_ = nullptr;
  }

  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
    ASSERT_TRUE(system_->started()) << system_->output();
  }
  void TearDown() override {
    for (auto& [c, s] : opened_) {
      if (s != nullptr) c->releaseStatement(s);
      runtime_.release(*c);
    }
  }

  // A statement of a new connection, made by the connection; connect
  // properties `properties` (name, value).
  Statement& statement(std::initializer_list<std::pair<const char*, const char*>> properties = {}) {
    Session::Connection& c = runtime_.connection();
    ConnectProperties p(c.getAllocator());
    for (const auto& [name, value] : properties) p.setProperty(name, value);
    EXPECT_EQ(testing::connectAsSystemUser(c, system_->hostList({"a"}), p), ORVEX_OK)
        << c.error().getErrorText();
    Statement* s = c.createStatement();
    opened_.emplace_back(&c, s);
    EXPECT_NE(s, nullptr);
    return *s;
  }

  static ORVEX_Retcode run(Statement& s, const std::string& sql) {
    return s.execute(sql.c_str(), -3, ORVEX_StringEncodingType::Ascii, true, false);
  }

  // The texts of column `column` of the rest of `r`'s rows.
  static std::vector<std::string> rest(ResultSet& r, std::int32_t column = 1) {
    std::vector<std::string> texts;
    while (r.next() == ORVEX_OK) {
      char buffer[64] = {};
      std::int64_t indicator = 0;
      const ORVEX_Retcode rc =
          r.getRowSet()->getObject(column, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII, &indicator,
                                   true, nullptr, -1, false);
      texts.push_back(rc == ORVEX_OK ? buffer : "<" + std::to_string(rc) + ">");
    }
    return texts;
  }

  static std::int32_t columns(ResultSet& r) {
    ResultSetMetaData* m = r.getResultSetMetaData();
    return m != nullptr ? m->getColumnCount() : -1;
  }

  // The "close-result-set" events whose ids had an open cursor.
  static std::ptrdiff_t closedCursors() {
    const std::string log = system_->events();
    const std::regex line("\"event\": \"close-result-set\"[^\\n]*\"closed\": \\[\"");
    return std::distance(std::sregex_iterator(log.begin(), log.end(), line),
                         std::sregex_iterator());
  }

  static TestServerSystem* system_;
  SessionRuntime runtime_;
  std::vector<std::pair<Session::Connection*, Statement*>> opened_;
};

TestServerSystem* StatementResultsAgainstTheServer::system_ = nullptr;

TEST_F(StatementResultsAgainstTheServer, AProcedureResultsOneAfterTheOther) {
  Statement& s = statement();
  ASSERT_EQ(run(s, "CALL RESULTS('" + numberedRows(40, true) +
                       "', 'SELECT ''b'' AS B, ''c'' AS C', 'SELECT ''x'' AS X WHERE 1 = 0')"),
            ORVEX_OK)
      << s.error().getErrorText();
  ASSERT_EQ(s.results().size(), 3u);
  EXPECT_EQ(s.getFunctionCode(), 9);
  ResultSet* first = s.getResultSet();
  ASSERT_EQ(first, s.results()[0]);
  EXPECT_EQ(columns(*first), 1);
  ASSERT_EQ(first->next(), ORVEX_OK);
  EXPECT_TRUE(s.hasNextResult());

  // Left after its first row, its cursor is closed on the server.
  const std::ptrdiff_t closedBefore = closedCursors();
  ASSERT_EQ(s.getMoreResults(1, false), ORVEX_OK) << s.error().getErrorText();
  EXPECT_TRUE(first->isClosed());
  EXPECT_EQ(closedCursors(), closedBefore + 1) << system_->events();
  ResultSet& second = *s.getResultSet();
  EXPECT_EQ(columns(second), 2);
  EXPECT_EQ(rest(second, 2), std::vector<std::string>{"c"});
  EXPECT_TRUE(s.hasNextResult());

  ASSERT_EQ(s.getMoreResults(2, false), ORVEX_OK);
  ResultSet& third = *s.getResultSet();
  EXPECT_EQ(columns(third), 1);
  EXPECT_EQ(third.next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(third.getResultCount(), 0);
  EXPECT_FALSE(s.hasNextResult());

  EXPECT_EQ(s.getMoreResults(3, false), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(s.getResultSet(), nullptr);
  EXPECT_TRUE(second.isClosed());
  EXPECT_TRUE(third.isClosed());
  EXPECT_EQ(s.getMoreResults(1, false), ORVEX_NO_DATA_FOUND);
  // Read to their ends, the others needed no close.
  EXPECT_EQ(closedCursors(), closedBefore + 1) << system_->events();
}

TEST_F(StatementResultsAgainstTheServer, ResultsWithoutMetadataOrFirstRows) {
  const std::string twoResults =
      "CALL RESULTS('SELECT ''a'' AS A', '" + numberedRows(3, true) + "')";
  struct Case {
    const char* arm;
    std::string sql;
    ORVEX_Retcode result;
    std::int32_t code;
    std::size_t results;
  };
  const Case cases[] = {
      {"ARM RESULT NO-METADATA 2", twoResults, ORVEX_NOT_OK, -10917, 0},
      {"ARM RESULT NO-METADATA 1", numberedRows(3), ORVEX_NOT_OK, -10905, 0},
      {"ARM RESULT NO-ROWS 2", twoResults, ORVEX_OK, 0, 2},
      {"ARM RESULT NO-ROWS 1", numberedRows(3), ORVEX_OK, 0, 1},
  };
  Statement& s = statement();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arm);
    ASSERT_EQ(run(s, c.arm), ORVEX_OK) << s.error().getErrorText();
    EXPECT_EQ(run(s, c.sql), c.result);
    EXPECT_EQ(s.error().getErrorCode(), c.code) << s.error().getErrorText();
    ASSERT_EQ(s.results().size(), c.results);
    if (c.results == 0) continue;
    // The result without first rows fetches them; their FETCH reply's
    // figures are the result set's.
    ResultSet& fetched = *s.results().back();
    EXPECT_EQ(fetched.getServerMemoryUsage(), 0);
    EXPECT_EQ(rest(fetched), numbered(1, 3));
    EXPECT_EQ(fetched.getServerMemoryUsage(), rowBytes(numbered(1, 3)));
    EXPECT_GT(fetched.getServerProcessingTime(), 0);
    if (c.results == 2) {
      EXPECT_EQ(rest(*s.results()[0]), std::vector<std::string>{"a"});
    }
  }
}

TEST_F(StatementResultsAgainstTheServer, RowsAffectedOfWrites) {
  // Each write commits, so that the other session may write too.
  Statement& s = statement({{"AUTOCOMMIT", "1"}});
  Statement& withoutSimulation = statement({{"AUTOCOMMIT", "1"}, {"SIMULATE_NODATAFOUND", "0"}});
  ASSERT_EQ(run(s, "CREATE TABLE WRITES_T (V VARCHAR(10))"), ORVEX_OK) << s.error().getErrorText();
  ASSERT_EQ(run(s, "INSERT INTO WRITES_T (V) " + numberedRows(40)), ORVEX_OK)
      << s.error().getErrorText();
  EXPECT_EQ(s.getRowsAffected(), 40);
  EXPECT_EQ(s.getFunctionCode(), 2);
  // r3, r6, ..., r39.
  const std::string everyThird =
      "UPDATE WRITES_T SET V = V || 'u' WHERE CAST(SUBSTR(V, 2) AS INTEGER) % 3 = 0";
  ASSERT_EQ(run(s, everyThird), ORVEX_OK) << s.error().getErrorText();
  EXPECT_EQ(s.getRowsAffected(), 40 / 3);
  ASSERT_EQ(run(s, "DELETE FROM WRITES_T WHERE V LIKE '%u'"), ORVEX_OK);
  EXPECT_EQ(s.getRowsAffected(), 40 / 3);
  EXPECT_FALSE(s.isDeferredRowsAffected());

  struct Case {
    Statement* statement;
    ORVEX_Retcode result;
  };
  for (const Case& c : {Case{&s, ORVEX_NO_DATA_FOUND}, Case{&withoutSimulation, ORVEX_OK}}) {
    SCOPED_TRACE(c.result);
    for (const char* sql : {"DELETE FROM WRITES_T WHERE V = 'none'",
                            "UPDATE WRITES_T SET V = 'x' WHERE V = 'none'"}) {
      SCOPED_TRACE(sql);
      EXPECT_EQ(run(*c.statement, sql), c.result) << c.statement->error().getErrorText();
      EXPECT_EQ(c.statement->getRowsAffected(), 0);
      EXPECT_EQ(c.statement->error().getErrorCount(), 0u);
    }
  }
  // A query has no count.
  ASSERT_EQ(run(s, "SELECT V FROM WRITES_T"), ORVEX_OK);
  EXPECT_EQ(s.getRowsAffected(), 0);
  EXPECT_EQ(rest(*s.getResultSet()).size(), 40u - 40 / 3);
}

TEST_F(StatementResultsAgainstTheServer, ServerFiguresOfExecuteAndFetchReplies) {
  Statement& s = statement();
  ASSERT_EQ(run(s, numberedRows(100)), ORVEX_OK) << s.error().getErrorText();
  // The query reply: the bytes of the whole result.
  EXPECT_EQ(s.getServerMemoryUsage(), rowBytes(numbered(1, 100)));
  EXPECT_GT(s.getServerProcessingTime(), 0);
  EXPECT_GE(s.getServerCPUTime(), 0);
  const std::int64_t processing = s.getServerProcessingTime();

  ResultSet& r = *s.getResultSet();
  EXPECT_EQ(r.getServerProcessingTime(), 0);
  EXPECT_EQ(r.getServerMemoryUsage(), 0);
  ASSERT_EQ(r.setFetchSize(10), ORVEX_OK);
  EXPECT_EQ(rest(r), numbered(1, 100));
  // 32 rows came with the query, then FETCHes of 10: the largest reply's
  // rows, of the windows r33-r42 ... r93-r100.
  std::int64_t largest = 0;
  for (int from = 33; from <= 100; from += 10) {
    largest = std::max(largest, rowBytes(numbered(from, std::min(from + 9, 100))));
  }
  EXPECT_EQ(r.getServerMemoryUsage(), largest);
  EXPECT_GT(r.getServerProcessingTime(), 0);
  EXPECT_GE(r.getServerCPUTime(), 0);
  // The statement keeps the figures of its execution.
  EXPECT_EQ(s.getServerProcessingTime(), processing);
  EXPECT_EQ(s.getServerMemoryUsage(), rowBytes(numbered(1, 100)));

  // A write's reply has none: the next execution starts from 0.
  ASSERT_EQ(run(s, "CREATE TABLE FIGURES_T (V VARCHAR(10))"), ORVEX_OK);
  EXPECT_EQ(s.getServerProcessingTime(), 0);
  EXPECT_EQ(s.getServerCPUTime(), 0);
  EXPECT_EQ(s.getServerMemoryUsage(), 0);
}

}  // namespace
}  // namespace ORVEX
