// The blocks of the last statement and result set that ended, which a
// connection keeps for the next ones (kept_block.h), as an application
// sees them through the exported interface against the test server: a
// statement made after another was released starts as a new statement
// does, whatever the one before it set or left; results of other shapes,
// several statements and results alive together, a failed execution, and
// a connection disconnected and connected anew in between read as they
// would alone. One server for the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/statement_interface/testing/result_rows_text.h"
#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

class KeptBlocksAgainstTheServer : public testing::ConnectedTestServerSystemSuite {
 protected:
  void SetUp() override {
    ConnectedTestServerSystemSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    remakeTable("KB",
                {"CREATE TABLE KB (K INT, V VARCHAR(20))", "INSERT INTO KB VALUES (1, 'Åre')",
                 "INSERT INTO KB VALUES (2, 'Ørsta')", "INSERT INTO KB VALUES (3, 'Ängelholm')"});
  }

  static std::string rows(ORVEX_ResultSet& r, std::int32_t columns) {
    return testing::rowsAsText(r, columns);
  }

  // `sql` of `columns` columns on `s`, and its rows.
  static std::string query(ORVEX_Statement& s, const char* sql, std::int32_t columns) {
    if (s.execute(sql, ORVEX_StringEncodingType::UTF8) != ORVEX_OK) {
      return std::string("failed: ") + s.error().getErrorText();
    }
    ORVEX_ResultSet* r = s.getResultSet();
    return r == nullptr ? "no result" : rows(*r, columns);
  }

  // The cursor name of `s`.
  static std::string cursorName(ORVEX_Statement& s) {
    char name[64] = {};
    std::int64_t length = 0;
    if (s.getCursorName(name, ORVEX_StringEncodingType::UTF8, sizeof name, &length) != ORVEX_OK) {
      return "no name";
    }
    return std::string(name, static_cast<std::size_t>(length));
  }

  // The number of the default cursor name "SQLCURS_<n>" of `s`, -1 when it
  // has another.
  static std::int64_t cursorNumber(ORVEX_Statement& s) {
    const std::string name = cursorName(s);
    if (name.rfind("SQLCURS_", 0) != 0) return -1;
    return std::stoll(name.substr(8));
  }
};

// A statement released after it changed its settings, ran a query and
// left its result open: the next statement, made in its block, has the
// settings of a new statement and a cursor name of its own.
TEST_F(KeptBlocksAgainstTheServer, TheNextStatementStartsAsANewOne) {
  ORVEX_Statement* first = connection_->createStatement();
  ASSERT_NE(first, nullptr);
  const std::int64_t number = cursorNumber(*first);
  ASSERT_GT(number, 0);
  first->setMaxRows(1);
  first->setCursorName("Mine Ü", -3, ORVEX_StringEncodingType::UTF8);
  EXPECT_EQ(cursorName(*first), "Mine Ü");
  ASSERT_EQ(first->execute("SELECT K, V FROM KB ORDER BY K"), ORVEX_OK)
      << first->error().getErrorText();
  ORVEX_ResultSet* r = first->getResultSet();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rows(*r, 2), "|1 Åre ");  // at most one row
  ASSERT_EQ(first->execute("SELECT K FROM KB ORDER BY K"), ORVEX_OK);
  ASSERT_EQ(first->getResultSet()->next(), ORVEX_OK);  // left open on its first row
  first->setResultSetType(ORVEX_Statement::SCROLL_SENSITIVE);
  connection_->releaseStatement(first);

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ORVEX_Statement* s = connection_->createStatement();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cursorNumber(*s), number + round);
    EXPECT_EQ(s->getMaxRows(), 0u);
    EXPECT_EQ(s->getResultSetType(), ORVEX_Statement::FORWARD_ONLY);
    EXPECT_EQ(s->getRowStatus()[0], -2);
    EXPECT_EQ(query(*s, "SELECT K, V FROM KB ORDER BY K", 2), "|1 Åre |2 Ørsta |3 Ängelholm ");
    connection_->releaseStatement(s);
  }
}

// Results of other shapes one after the other, on new statements and on
// one statement executed again; two statements with open results released
// in either order; a failed execution in between.
TEST_F(KeptBlocksAgainstTheServer, ResultsOfOtherShapesAndResultsOpenTogether) {
  const auto onNewStatement = [&](const char* sql, std::int32_t columns) {
    ORVEX_Statement* s = connection_->createStatement();
    if (s == nullptr) return std::string("no statement");
    std::string out = query(*s, sql, columns);
    connection_->releaseStatement(s);
    return out;
  };
  EXPECT_EQ(onNewStatement("SELECT K FROM KB WHERE K > 1 ORDER BY K", 1), "|2 |3 ");
  EXPECT_EQ(onNewStatement("SELECT V, K, V FROM KB WHERE K = 2", 3), "|Ørsta 2 Ørsta ");
  EXPECT_EQ(onNewStatement("SELECT K FROM KB WHERE K > 7", 1), "");
  EXPECT_EQ(onNewStatement("SELECT NOTHING FROM NOWHERE", 1).rfind("failed: ", 0), 0u);
  EXPECT_EQ(onNewStatement("SELECT K, V FROM KB WHERE K = 1", 2), "|1 Åre ");

  ORVEX_Statement* a = connection_->createStatement();
  ORVEX_Statement* b = connection_->createStatement();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->execute("SELECT K FROM KB ORDER BY K"), ORVEX_OK) << a->error().getErrorText();
  ASSERT_EQ(b->execute("SELECT V FROM KB ORDER BY K DESC"), ORVEX_OK) << b->error().getErrorText();
  ORVEX_ResultSet* ra = a->getResultSet();
  ORVEX_ResultSet* rb = b->getResultSet();
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  // a executed again while its result is open: the result's block is the
  // one its own result gave back.
  EXPECT_EQ(query(*a, "SELECT K, V FROM KB WHERE K = 3", 2), "|3 Ängelholm ");
  connection_->releaseStatement(a);
  EXPECT_EQ(onNewStatement("SELECT K FROM KB WHERE K = 2", 1), "|2 ");
  EXPECT_EQ(rows(*rb, 1), "|Ängelholm |Ørsta |Åre ");
  ORVEX_Statement* c = connection_->createStatement();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->execute("SELECT K FROM KB ORDER BY K"), ORVEX_OK) << c->error().getErrorText();
  connection_->releaseStatement(b);
  EXPECT_EQ(rows(*c->getResultSet(), 1), "|1 |2 |3 ");
  connection_->releaseStatement(c);
}

// Results of one shape, whose first rows lie in a chunk block of one size
// that the connection keeps for the next: each reads its own rows, after a
// failed execution and an execution without a result too, and two open
// together each keep theirs.
TEST_F(KeptBlocksAgainstTheServer, ResultsOfOneShapeEachReadTheirOwnRows) {
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(query(*s, "SELECT K, V FROM KB WHERE K = 2", 2), "|2 Ørsta ");
  EXPECT_EQ(query(*s, "SELECT K, V FROM KB WHERE K = 1", 2), "|1 Åre ");
  EXPECT_EQ(query(*s, "SELECT K, V FROM NOWHERE", 2).rfind("failed: ", 0), 0u);
  EXPECT_EQ(query(*s, "SELECT K, V FROM KB WHERE K = 3", 2), "|3 Ängelholm ");
  ASSERT_EQ(s->execute("UPDATE KB SET K = K WHERE K = 1"), ORVEX_OK) << s->error().getErrorText();
  EXPECT_EQ(query(*s, "SELECT K, V FROM KB WHERE K = 1", 2), "|1 Åre ");
  connection_->releaseStatement(s);

  ORVEX_Statement* a = connection_->createStatement();
  ORVEX_Statement* b = connection_->createStatement();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->execute("SELECT K, V FROM KB WHERE K = 1"), ORVEX_OK) << a->error().getErrorText();
  ASSERT_EQ(b->execute("SELECT K, V FROM KB WHERE K = 2"), ORVEX_OK) << b->error().getErrorText();
  ORVEX_ResultSet* ra = a->getResultSet();
  ORVEX_ResultSet* rb = b->getResultSet();
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rows(*rb, 2), "|2 Ørsta ");
  EXPECT_EQ(rows(*ra, 2), "|1 Åre ");
  connection_->releaseStatement(b);
  EXPECT_EQ(query(*a, "SELECT K, V FROM KB WHERE K = 3", 2), "|3 Ängelholm ");
  connection_->releaseStatement(a);
}

// Blocks kept while the connection is disconnected and connected anew:
// the next statement works on the new session; the connection released
// with blocks kept (a statement's, a result set's and a fetch chunk's)
// gives them back (the sanitizer's leak check).
TEST_F(KeptBlocksAgainstTheServer, KeptBlocksOutliveANewSessionAndGoWithTheConnection) {
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(query(*s, "SELECT K FROM KB WHERE K = 1", 1), "|1 ");
  connection_->releaseStatement(s);

  ASSERT_EQ(connection_->disconnect(), ORVEX_OK) << connection_->error().getErrorText();
  ORVEX_Statement* unconnected = connection_->createStatement();
  if (unconnected != nullptr) {
    EXPECT_NE(unconnected->execute("SELECT K FROM KB"), ORVEX_OK);
    connection_->releaseStatement(unconnected);
  }
  ASSERT_EQ(connectToTheSystem(*connection_), ORVEX_OK) << connection_->error().getErrorText();
  s = connection_->createStatement();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(query(*s, "SELECT V FROM KB WHERE K = 3", 1), "|Ängelholm ");
  connection_->releaseStatement(s);

  ORVEX_Connection* other = environment_.createConnection();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(connectToTheSystem(*other), ORVEX_OK) << other->error().getErrorText();
  ORVEX_Statement* open = other->createStatement();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(query(*open, "SELECT K FROM KB WHERE K = 2", 1), "|2 ");
  other->releaseStatement(open);
  environment_.releaseConnection(other);  // with a statement's and a result's block kept
}

}  // namespace
}  // namespace ORVEX
