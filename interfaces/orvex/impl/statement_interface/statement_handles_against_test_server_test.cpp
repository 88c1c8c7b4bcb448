// The statement and result handles as an application uses them, against
// the test server through the exported interface alone: the rows of a
// query read through the result set and its row set, the description of
// its columns, DML with its rows affected, a failing text, the pseudo
// columns and forward-only moves, the result set handles a new execute,
// getMoreResults and the releases leave (a destroyed handle takes the
// no-implementation path). One server for the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

constexpr std::int32_t kNoImplementation = -10760;

class StatementHandlesAgainstTheServer : public testing::ConnectedTestServerSystemSuite {
 protected:
  ORVEX_Statement& statement() {
    ORVEX_Statement* s = connection_->createStatement();
    EXPECT_NE(s, nullptr) << connection_->error().getErrorText();
    return *s;
  }
  // Runs each text on `s`, every one expected to succeed.
  static void run(ORVEX_Statement& s, std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
      ASSERT_EQ(s.execute(text, ORVEX_StringEncodingType::UTF8), ORVEX_OK)
          << text << ": " << s.error().getErrorText();
    }
  }
  // Column `column` of the current row as UTF-8 ("NULL" for null).
  template <class Rows>
  static std::string text(Rows& rows, int column) {
    char buffer[64] = {};
    std::int64_t indicator = 0;
    const ORVEX_Retcode rc =
        rows.getObject(column, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, sizeof buffer, true);
    if (rc != ORVEX_OK) return "rc " + std::to_string(rc);
    return indicator == -1 ? "NULL" : std::string(buffer, static_cast<std::size_t>(indicator));
  }
};

TEST_F(StatementHandlesAgainstTheServer, AQueryIsReadRowByRowWithItsDescription) {
  ORVEX_Statement& s = statement();
  run(s, {"CREATE TABLE Q1 (K INT, V VARCHAR(20))", "INSERT INTO Q1 VALUES (1, 'Zürich')",
          "INSERT INTO Q1 VALUES (2, NULL)"});
  EXPECT_TRUE(s.isDML());
  EXPECT_EQ(s.getRowsAffected(), 1);
  EXPECT_EQ(s.getResultSet(), nullptr);
  ASSERT_EQ(s.execute("SELECT K AS KEY_LABEL, V FROM Q1 ORDER BY K"), ORVEX_OK)
      << s.error().getErrorText();
  EXPECT_TRUE(s.isQuery());
  EXPECT_FALSE(s.isDML());
  EXPECT_EQ(s.getConnection(), connection_);
  ORVEX_ResultSet* rows = s.getResultSet();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(s.getResultSet(), rows);  // one handle per result
  EXPECT_EQ(rows->getStatement(), &s);

  ORVEX_ResultSetMetaData* m = rows->getResultSetMetaData();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->getColumnCount(), 2);
  char label[4] = {};
  std::int64_t length = 0;
  EXPECT_EQ(m->getColumnLabel(1, label, ORVEX_StringEncodingType::UTF8, sizeof label, &length),
            ORVEX_DATA_TRUNC);
  EXPECT_EQ(length, 9);  // KEY_LABEL, the whole length
  EXPECT_STREQ(label, "KEY");
  EXPECT_EQ(m->getColumnLabel(3, label, ORVEX_StringEncodingType::UTF8, sizeof label, &length),
            ORVEX_NOT_OK);
  EXPECT_EQ(m->getColumnType(3), 80);
  EXPECT_EQ(m->isNullable(3), ORVEX_ResultSetMetaData::COLUMN_NULLABLE_UNKNOWN);
  EXPECT_EQ(m->getColumnLength(3), 0);

  std::vector<std::string> read;
  while (rows->next() == ORVEX_OK) read.push_back(text(*rows, 1) + "|" + text(*rows, 2));
  EXPECT_EQ(read, (std::vector<std::string>{"1|Zürich", "2|NULL"}));
  EXPECT_EQ(rows->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(rows->getObject(3, ORVEX_HOSTTYPE_UTF8, label, &length, sizeof label), ORVEX_NOT_OK);
}

// A column read to one host type and then another, result after result of
// one shape (whose column descriptions the connection keeps), delivers each
// read in its own host type; a closed result set refuses every read,
// through its own handle and its row set's.
TEST_F(StatementHandlesAgainstTheServer,
       EachReadConvertsToItsHostTypeAndAClosedResultReadsNothing) {
  ORVEX_Statement& s = statement();
  run(s, {"CREATE TABLE Q9 (K INT, V VARCHAR(20))", "INSERT INTO Q9 VALUES (42, 'Ærø')"});
  const struct {
    int column;
    ORVEX_HostType hostType;
    const char* delivered;
  } reads[] = {
      // Columns alternate: a second read of a column just read would go on
      // where that read stopped.
      {1, ORVEX_HOSTTYPE_INT4, "int 42"}, {2, ORVEX_HOSTTYPE_UTF8, "Ærø"},
      {1, ORVEX_HOSTTYPE_UTF8, "42"},     {2, ORVEX_HOSTTYPE_BINARY, "Ærø"},
      {1, ORVEX_HOSTTYPE_INT8, "int 42"}, {2, ORVEX_HOSTTYPE_UTF8, "Ærø"},
  };
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(s.execute("SELECT K, V FROM Q9"), ORVEX_OK) << s.error().getErrorText();
    ORVEX_ResultSet* rows = s.getResultSet();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->next(), ORVEX_OK);
    // Each round starts the table at another read.
    for (std::size_t n = 0; n < std::size(reads); ++n) {
      const auto& r = reads[(n + static_cast<std::size_t>(round)) % std::size(reads)];
      char buffer[32] = {};
      std::int64_t indicator = 0;
      ASSERT_EQ(rows->getObject(r.column, r.hostType, buffer, &indicator, sizeof buffer, false),
                ORVEX_OK)
          << rows->error().getErrorText();
      std::string got;
      if (r.hostType == ORVEX_HOSTTYPE_INT4 || r.hostType == ORVEX_HOSTTYPE_INT8) {
        EXPECT_EQ(indicator, r.hostType == ORVEX_HOSTTYPE_INT4 ? 4 : 8);
        std::int64_t value = 0;
        if (r.hostType == ORVEX_HOSTTYPE_INT4) {
          std::int32_t narrow = 0;
          std::memcpy(&narrow, buffer, sizeof narrow);
          value = narrow;
        } else {
          std::memcpy(&value, buffer, sizeof value);
        }
        got = "int " + std::to_string(value);
      } else {
        got.assign(buffer, static_cast<std::size_t>(indicator));
      }
      EXPECT_EQ(got, r.delivered) << "round " << round << " column " << r.column << " host type "
                                  << r.hostType;
    }
  }
  ORVEX_ResultSet* rows = s.getResultSet();
  ORVEX_RowSet* rowSet = rows->getRowSet();
  ASSERT_NE(rowSet, nullptr);
  rows->close();
  char buffer[32] = {};
  std::int64_t indicator = 0;
  EXPECT_EQ(rows->getObject(1, ORVEX_HOSTTYPE_INT4, buffer, &indicator, sizeof buffer, false),
            ORVEX_INVALID_OBJECT);
  EXPECT_EQ(rows->error().getErrorCode(), -10500) << rows->error().getErrorText();
  EXPECT_EQ(rowSet->getObject(2, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, sizeof buffer, false),
            ORVEX_INVALID_OBJECT);
  EXPECT_EQ(rows->error().getErrorCode(), -10500) << rows->error().getErrorText();
}

TEST_F(StatementHandlesAgainstTheServer,
       TheRowSetReadsTheCurrentRowAndItsErrorsShowOnTheResultSet) {
  ORVEX_Statement& s = statement();
  run(s,
      {"CREATE TABLE Q2 (V VARCHAR(20))", "INSERT INTO Q2 VALUES ('abcdef')", "SELECT V FROM Q2"});
  ORVEX_ResultSet* rows = s.getResultSet();
  ASSERT_NE(rows, nullptr);
  ORVEX_RowSet* rowSet = rows->getRowSet();
  ASSERT_NE(rowSet, nullptr);
  ASSERT_EQ(rows->next(), ORVEX_OK);
  // Piece by piece: the next read goes on where the last stopped.
  char piece[4] = {};
  std::int64_t indicator = 0;
  EXPECT_EQ(rowSet->getObject(1, ORVEX_HOSTTYPE_UTF8, piece, &indicator, sizeof piece),
            ORVEX_DATA_TRUNC);
  EXPECT_STREQ(piece, "abc");
  EXPECT_EQ(rowSet->getObject(1, ORVEX_HOSTTYPE_UTF8, piece, &indicator, sizeof piece), ORVEX_OK);
  EXPECT_STREQ(piece, "def");
  // A column the row does not have: the row set's error on the result set.
  EXPECT_EQ(rowSet->getObject(2, ORVEX_HOSTTYPE_UTF8, piece, &indicator, sizeof piece),
            ORVEX_NOT_OK);
  EXPECT_EQ(rows->error().getErrorCode(), -10310) << rows->error().getErrorText();
  ORVEX_UpdatableRowSet* updatable = rows->getUpdatableRowSet();
  ASSERT_NE(updatable, nullptr);
  EXPECT_EQ(updatable->insertRow(1), ORVEX_INVALID_OBJECT);
  EXPECT_FALSE(rows->isUpdatable());
}

TEST_F(StatementHandlesAgainstTheServer, PseudoColumnsAndForwardOnlyRelativeMoves) {
  ORVEX_Statement& s = statement();
  run(s, {"CREATE TABLE Q3 (K INT)", "INSERT INTO Q3 VALUES (1)", "INSERT INTO Q3 VALUES (2)",
          "INSERT INTO Q3 VALUES (3)", "INSERT INTO Q3 VALUES (4)", "SELECT K FROM Q3 ORDER BY K"});
  ORVEX_ResultSet* rows = s.getResultSet();
  ASSERT_NE(rows, nullptr);
  // The fetch size as 4 bytes whatever the host type; the CPU time as 8.
  std::int64_t wide = -1;
  std::int64_t indicator = 0;
  EXPECT_EQ(rows->getObject(-10, ORVEX_HOSTTYPE_UTF8, &wide, &indicator, sizeof wide), ORVEX_OK);
  EXPECT_EQ(indicator, 4);
  EXPECT_EQ(rows->getObject(-11, ORVEX_HOSTTYPE_INT8, &wide, &indicator, sizeof wide), ORVEX_OK);
  EXPECT_EQ(indicator, 8);
  EXPECT_EQ(wide, rows->getServerCPUTime());
  EXPECT_EQ(rows->getObject(-10, ORVEX_HOSTTYPE_INT4, nullptr, &indicator, 4), ORVEX_NOT_OK);
  EXPECT_EQ(rows->error().getErrorCode(), -10305);

  // From before the first row relative(3) lands on row 3.
  EXPECT_EQ(rows->relative(3), ORVEX_OK) << rows->error().getErrorText();
  EXPECT_EQ(rows->getRowNumber(), 3);
  EXPECT_EQ(text(*rows, 1), "3");
  EXPECT_EQ(rows->relative(0), ORVEX_OK);
  EXPECT_EQ(rows->getRowNumber(), 3);
  EXPECT_EQ(rows->relative(-1), ORVEX_NOT_OK);
  EXPECT_EQ(rows->error().getErrorCode(), -10503);
  EXPECT_EQ(rows->relative(1), ORVEX_OK);
  EXPECT_EQ(text(*rows, 1), "4");
}

TEST_F(StatementHandlesAgainstTheServer, AFailingTextLeavesItsErrorOnTheStatement) {
  ORVEX_Statement& s = statement();
  EXPECT_EQ(s.execute("SELECT NOSUCHCOLUMN FROM NOSUCHTABLE"), ORVEX_NOT_OK);
  EXPECT_NE(s.error().getErrorCode(), 0);
  EXPECT_NE(std::string(s.error().getErrorText()).find("NOSUCHTABLE"), std::string::npos)
      << s.error().getErrorText();
  EXPECT_EQ(s.getResultSet(), nullptr);
  // The statement runs the next text.
  EXPECT_EQ(s.execute("CREATE TABLE Q4 (K INT)"), ORVEX_OK) << s.error().getErrorText();
  EXPECT_EQ(s.error().getErrorCode(), 0);
}

TEST_F(StatementHandlesAgainstTheServer, DestroyedResultSetHandlesAreRefused) {
  ORVEX_Statement& s = statement();
  run(s, {"CREATE TABLE Q5 (K INT)", "INSERT INTO Q5 VALUES (7)", "SELECT K FROM Q5"});
  ORVEX_ResultSet* first = s.getResultSet();
  ASSERT_NE(first, nullptr);
  ORVEX_RowSet* firstRows = first->getRowSet();
  ORVEX_ResultSetMetaData* firstDescription = first->getResultSetMetaData();
  ASSERT_NE(firstDescription, nullptr);

  // getMoreResults past the only result: the handle stays until the next
  // execute, the statement has no current one.
  EXPECT_EQ(s.getMoreResults(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(s.getResultSet(), nullptr);
  EXPECT_EQ(first->getStatement(), &s);

  // The next execute destroys it with its row set and description.
  run(s, {"SELECT K FROM Q5"});
  EXPECT_EQ(first->next(), ORVEX_NOT_OK);
  EXPECT_EQ(first->error().getErrorCode(), kNoImplementation);
  EXPECT_EQ(firstRows->fetch(), ORVEX_NOT_OK);
  EXPECT_EQ(firstDescription->getColumnCount(), 0);
  ORVEX_ResultSet* second = s.getResultSet();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->next(), ORVEX_OK);
  EXPECT_EQ(text(*second, 1), "7");

  // A released statement and its result set are refused; releasing again
  // does nothing.
  connection_->releaseStatement(&s);
  EXPECT_EQ(s.execute("SELECT K FROM Q5"), ORVEX_NOT_OK);
  EXPECT_EQ(s.error().getErrorCode(), kNoImplementation);
  EXPECT_EQ(second->next(), ORVEX_NOT_OK);
  connection_->releaseStatement(&s);

  // Statements still held when the connection is released go with it.
  ORVEX_Statement& kept = statement();
  run(kept, {"SELECT K FROM Q5"});
  ORVEX_ResultSet* keptRows = kept.getResultSet();
  ASSERT_NE(keptRows, nullptr);
  environment_.releaseConnection(connection_);
  connection_ = nullptr;
  EXPECT_EQ(kept.execute("SELECT K FROM Q5"), ORVEX_NOT_OK);
  EXPECT_EQ(keptRows->next(), ORVEX_NOT_OK);
}

// Each execution's result set handle is a new address, the first one of a
// statement too (it sits in the statement's own memory): a handle an
// execution destroyed stays refused after the executions that follow.
TEST_F(StatementHandlesAgainstTheServer, ADestroyedResultSetHandleStaysRefused) {
  ORVEX_Statement& setup = statement();
  run(setup, {"CREATE TABLE Q7 (K INT)", "INSERT INTO Q7 VALUES (7)"});
  connection_->releaseStatement(&setup);
  ORVEX_PreparedStatement* prepared = connection_->createPreparedStatement();
  ASSERT_NE(prepared, nullptr);
  ASSERT_EQ(prepared->prepare("SELECT K FROM Q7"), ORVEX_OK) << prepared->error().getErrorText();
  struct Case {
    const char* name;
    ORVEX_Statement* statement;
    std::function<ORVEX_Retcode()> execute;
  };
  ORVEX_Statement& direct = statement();
  const Case cases[] = {
      {"direct", &direct, [&] { return direct.execute("SELECT K FROM Q7"); }},
      {"prepared", prepared, [&] { return prepared->execute(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ORVEX_ResultSet*> handles;
    for (int execution = 0; execution < 3; ++execution) {
      ASSERT_EQ(c.execute(), ORVEX_OK) << c.statement->error().getErrorText();
      ORVEX_ResultSet* r = c.statement->getResultSet();
      ASSERT_NE(r, nullptr);
      ASSERT_EQ(r->next(), ORVEX_OK);
      EXPECT_EQ(text(*r, 1), "7");
      handles.push_back(r);
    }
    // The first and second were destroyed by the executions after them.
    EXPECT_NE(handles[1], handles[0]);
    EXPECT_NE(handles[2], handles[0]);
    for (int gone = 0; gone < 2; ++gone) {
      // A handle of an allocation of its own may come back at the address
      // of one the allocator was given back, and is then the live one; the
      // statement's first handle never does.
      if (gone > 0 && handles[gone] == handles[2]) continue;
      EXPECT_EQ(handles[gone]->next(), ORVEX_NOT_OK) << "handle " << gone;
      EXPECT_EQ(handles[gone]->error().getErrorCode(), kNoImplementation) << "handle " << gone;
    }
    EXPECT_EQ(handles[2]->getStatement(), c.statement);
    connection_->releaseStatement(c.statement);
    EXPECT_EQ(handles[2]->next(), ORVEX_NOT_OK);
  }
}

TEST_F(StatementHandlesAgainstTheServer, SettingsAndTheReplayContext) {
  ORVEX_Statement& s = statement();
  // The test system's members offer query time-outs.
  s.setQueryTimeout(30);
  EXPECT_EQ(s.getQueryTimeout(), 30u);
  s.setMaxRows(5);
  EXPECT_EQ(s.getMaxRows(), 5u);
  EXPECT_EQ(s.getResultSetType(), ORVEX_Statement::FORWARD_ONLY);
  EXPECT_EQ(s.getResultSetConcurrencyType(), ORVEX_Statement::CONCUR_READ_ONLY);
  EXPECT_EQ(s.getResultSetHoldability(), ORVEX_Statement::HOLD_CURSORS_OVER_COMMIT);
  ORVEX_WorkloadReplayContext* replay = s.getWorkloadReplayContext();
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(s.getWorkloadReplayContext(), replay);
  EXPECT_EQ(replay->getCpuTime(), 0);
  EXPECT_EQ(replay->getWorkloadReplayRequestStatus(), std::numeric_limits<std::int64_t>::max());
  replay->clear();
  EXPECT_EQ(replay->getWorkloadReplayRequestStatus(), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace ORVEX
