// The split array execution end to end, through the exported interface
// alone, against a test server system of two members that share a table
// partitioned by its key (by hash, and by range): each member refuses a
// row whose key another member holds (ERROR 9118), so an execution whose
// rows all succeed sent every row to the server that holds it. Single rows
// go the same way. Outside auto-commit the rows run in the transaction, and
// a reply that says the server rolled them back fails them all.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

constexpr auto UTF8 = ORVEX_StringEncodingType::UTF8;
constexpr std::uint32_t ROWS = 200;

class SplitBatchAgainstTheSystem : public testing::ConnectedTestServerSystemSuite {
 protected:
  static void SetUpTestSuite() {
    // The members negotiate statement distribution and announce that they
    // take split batches and the distributed transaction the rows of
    // several members run in.
    startSystem({"a,master", "b,volume=2"},
                {"--partitioned-table", "HASHED:hash:K:a,b",
                 "--partitioned-table", "RANGED:range:K:a=0..100,b=*",
                 "--partitioned-table", "SINGLE:range:K:a=0..100,b=*",
                 "--partitioned-table", "SINGLEHASH:hash:K:a,b",
                 "--partitioned-table", "TRACED:hash:K:a,b",
                 "--partitioned-table", "BONLY:hash:K:b",
                 "--partitioned-table", "ROLLED:range:K:a=0..100,b=*",
                 "--reply-option",      "ClientDistributionMode:INT:2",
                 "--capability",        "SplitBatchCommands",
                 "--capability",        "XOpenXAProtocolSupported"});
  }

  void run(const char* text) {
    ORVEX_Statement* s = connection_->createStatement();
    const ORVEX_Retcode rc = s->execute(text, UTF8);
    EXPECT_TRUE(rc == ORVEX_OK || rc == ORVEX_NO_DATA_FOUND) << text << ": "
                                                              << s->error().getErrorText();
    connection_->releaseStatement(s);
  }
  std::string single(const char* query) {
    ORVEX_Statement* s = connection_->createStatement();
    EXPECT_EQ(s->execute(query, UTF8), ORVEX_OK) << query << ": " << s->error().getErrorText();
    std::string value;
    ORVEX_ResultSet* r = s->getResultSet();
    if (r != nullptr && r->next() == ORVEX_OK) {
      char buffer[64] = {};
      std::int64_t indicator = 0;
      r->getObject(1, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, sizeof buffer, true);
      value.assign(buffer, indicator > 0 ? static_cast<std::size_t>(indicator) : 0);
    }
    connection_->releaseStatement(s);
    return value;
  }

  // Inserts ROWS rows (key i * 7 - 30, text "row i") in one array execution:
  // every row's status and the rows the table then holds.
  void insertRows(const char* table) {
    run((std::string("CREATE TABLE ") + table + " (K INTEGER, S NVARCHAR(20))").c_str());
    ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
    ASSERT_NE(p, nullptr);
    const std::string sql = std::string("INSERT INTO ") + table + " VALUES (?, ?)";
    ASSERT_EQ(p->prepare(sql.c_str(), UTF8), ORVEX_OK) << p->error().getErrorText();
    std::vector<std::int32_t> keys(ROWS);
    std::vector<char> texts(ROWS * 16, 0);
    std::vector<std::int64_t> lengths(ROWS);
    for (std::uint32_t i = 0; i < ROWS; ++i) {
      keys[i] = static_cast<std::int32_t>(i) * 7 - 30;
      const std::string text = "row " + std::to_string(i);
      std::memcpy(texts.data() + i * 16, text.data(), text.size());
      lengths[i] = static_cast<std::int64_t>(text.size());
    }
    ASSERT_EQ(p->setBatchSize(ROWS), ORVEX_OK);
    ASSERT_EQ(p->bindParameter(1, ORVEX_HOSTTYPE_INT4, keys.data(), nullptr, 4), ORVEX_OK);
    ASSERT_EQ(p->bindParameter(2, ORVEX_HOSTTYPE_ASCII, texts.data(), lengths.data(), 16),
              ORVEX_OK);
    const std::ptrdiff_t before = system_->requests("b");
    const ORVEX_Retcode rc = p->execute();
    EXPECT_EQ(rc, ORVEX_OK) << p->error().getErrorText();
    const std::int32_t* status = p->getRowStatus();
    for (std::uint32_t i = 0; i < ROWS; ++i) EXPECT_EQ(status[i], 1) << table << " row " << i;
    EXPECT_EQ(p->getRowsAffected(), ROWS);
    // Member b received its own rows (its session, prepare and execute).
    EXPECT_GT(system_->requests("b"), before);
    connection_->releaseStatement(p);
    EXPECT_EQ(single((std::string("SELECT COUNT(*) FROM ") + table).c_str()),
              std::to_string(ROWS));
  }
};

// One row at a time: each execution goes to the member that holds its row,
// whichever member the statement was prepared on.
TEST_F(SplitBatchAgainstTheSystem, SingleRowsReachTheMemberThatHoldsThem) {
  for (const char* table : {"SINGLE", "SINGLEHASH"}) {
    SCOPED_TRACE(table);
    run((std::string("CREATE TABLE ") + table + " (K INTEGER, S NVARCHAR(20))").c_str());
    ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
    ASSERT_NE(p, nullptr);
    const std::string sql = std::string("INSERT INTO ") + table + " VALUES (?, ?)";
    ASSERT_EQ(p->prepare(sql.c_str(), UTF8), ORVEX_OK) << p->error().getErrorText();
    std::int32_t key = 0;
    char text[16] = "one row";
    std::int64_t length = 7;
    ASSERT_EQ(p->bindParameter(1, ORVEX_HOSTTYPE_INT4, &key, nullptr, 4), ORVEX_OK);
    ASSERT_EQ(p->bindParameter(2, ORVEX_HOSTTYPE_ASCII, text, &length, sizeof text), ORVEX_OK);
    const std::ptrdiff_t before = system_->requests("b");
    const std::int32_t keys[] = {-5, 0, 100, 101, 500, 7, 8, 9, 10, 11};
    for (const std::int32_t k : keys) {
      key = k;
      EXPECT_EQ(p->execute(), ORVEX_OK) << "key " << k << ": " << p->error().getErrorText();
    }
    EXPECT_GT(system_->requests("b"), before);
    connection_->releaseStatement(p);
    EXPECT_EQ(single((std::string("SELECT COUNT(*) FROM ") + table).c_str()),
              std::to_string(sizeof keys / sizeof keys[0]));
  }
}

// Where the tree places nothing, a single execution goes where the table
// lies, and member a, which holds none of BONLY, refuses what reaches it:
// a statement whose key is no parameter (its prepare reply names the
// table's location alone), and a row whose key the client cannot read.
TEST_F(SplitBatchAgainstTheSystem, SingleRowsTheTreeCannotPlaceGoWhereTheTableLies) {
  run("CREATE TABLE BONLY (K INTEGER, S NVARCHAR(20))");
  run("INSERT INTO BONLY VALUES (7, 'seven')");
  ORVEX_PreparedStatement* update = connection_->createPreparedStatement();
  ASSERT_NE(update, nullptr);
  ASSERT_EQ(update->prepare("UPDATE BONLY SET S = ? WHERE K = 7", UTF8), ORVEX_OK)
      << update->error().getErrorText();
  char text[16] = "changed";
  std::int64_t length = 7;
  ASSERT_EQ(update->bindParameter(1, ORVEX_HOSTTYPE_ASCII, text, &length, sizeof text), ORVEX_OK);
  const std::ptrdiff_t before = system_->requests("b");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(update->execute(), ORVEX_OK) << update->error().getErrorText();
    EXPECT_EQ(update->getRowsAffected(), 1);
  }
  EXPECT_GE(system_->requests("b") - before, 3);
  connection_->releaseStatement(update);

  ORVEX_PreparedStatement* insert = connection_->createPreparedStatement();
  ASSERT_NE(insert, nullptr);
  ASSERT_EQ(insert->prepare("INSERT INTO BONLY VALUES (?, ?)", UTF8), ORVEX_OK)
      << insert->error().getErrorText();
  float key = 8;  // no partition key is computed from a FLOAT
  ASSERT_EQ(insert->bindParameter(1, ORVEX_HOSTTYPE_FLOAT, &key, nullptr, 4), ORVEX_OK);
  ASSERT_EQ(insert->bindParameter(2, ORVEX_HOSTTYPE_ASCII, text, &length, sizeof text), ORVEX_OK);
  EXPECT_EQ(insert->execute(), ORVEX_OK) << insert->error().getErrorText();
  connection_->releaseStatement(insert);
  EXPECT_EQ(single("SELECT COUNT(*) FROM BONLY WHERE S = 'changed'"), "2");
}

TEST_F(SplitBatchAgainstTheSystem, EveryRowOfAHashTableReachesTheMemberThatHoldsIt) {
  insertRows("HASHED");
}

TEST_F(SplitBatchAgainstTheSystem, EveryRowOfARangeTableReachesTheMemberThatHoldsIt) {
  insertRows("RANGED");
}

// With the SQL trace on, a split array writes the rows' values as a single
// execution does: the input heading, then every row's values in row order,
// numbered at row 1, every tenth row and the last, whichever member's
// request a row went into.
TEST_F(SplitBatchAgainstTheSystem, SplitRowsTracedInRowOrder) {
  run("CREATE TABLE TRACED (K INTEGER)");
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->prepare("INSERT INTO TRACED VALUES (?)", UTF8), ORVEX_OK)
      << p->error().getErrorText();
  constexpr std::uint32_t kRows = 12;
  std::int32_t keys[kRows];
  for (std::uint32_t i = 0; i < kRows; ++i) keys[i] = static_cast<std::int32_t>(500 + i);
  ASSERT_EQ(p->setBatchSize(kRows), ORVEX_OK);
  ASSERT_EQ(p->bindParameter(1, ORVEX_HOSTTYPE_INT4, keys, nullptr, 4), ORVEX_OK);
  const std::ptrdiff_t before = system_->requests("b");
  testing::CapturedTrace trace(runtime_, {"SQL"});
  ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
  EXPECT_GT(system_->requests("b"), before);
  const std::string text = trace.text();
  const auto value = [](std::int32_t key) {
    return "1     INT4        T 4             NULL POINTER  " + std::to_string(key) + "\n";
  };
  std::vector<std::string> expected = {
      "INPUT PARAMETERS: \nAPPLICATION\nINDEX TYPE       AT LENGTH        INDICATOR     DATA\n"
      "ROWNO: 1\n"};
  for (std::uint32_t i = 0; i < kRows; ++i) {
    const std::uint32_t row = i + 1;
    expected.push_back((row == 10 || row == 12 ? "ROWNO: " + std::to_string(row) + "\n" : "") +
                       value(keys[i]));
  }
  std::size_t from = 0;
  for (const std::string& block : expected) {
    const std::size_t found = text.find(block, from);
    ASSERT_NE(found, std::string::npos) << block << "\nin\n" << text;
    from = found + block.size();
  }
  EXPECT_EQ(text.find("ROWNO: 2\n"), std::string::npos);
  EXPECT_EQ(text.find("ROWNO: 11\n"), std::string::npos);
  connection_->releaseStatement(p);
}

// Outside auto-commit a split array runs in the transaction; a reply whose
// transaction flags say the server rolled the work back, without an error,
// fails every row with runtime error 155 instead of reporting it done.
TEST_F(SplitBatchAgainstTheSystem, RowsOfAWorkTheServerRolledBackFail) {
  run("CREATE TABLE ROLLED (K INTEGER, S NVARCHAR(20))");
  connection_->setAutoCommit(false);
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->prepare("INSERT INTO ROLLED VALUES (?, ?)", UTF8), ORVEX_OK)
      << p->error().getErrorText();
  constexpr std::uint32_t kRows = 10;
  std::int32_t keys[kRows];  // all at member a
  char texts[kRows][4] = {};
  std::int64_t lengths[kRows];
  for (std::uint32_t i = 0; i < kRows; ++i) {
    keys[i] = static_cast<std::int32_t>(i * 9);
    texts[i][0] = static_cast<char>('a' + i);
    lengths[i] = 1;
  }
  ASSERT_EQ(p->setBatchSize(kRows), ORVEX_OK);
  ASSERT_EQ(p->bindParameter(1, ORVEX_HOSTTYPE_INT4, keys, nullptr, 4), ORVEX_OK);
  ASSERT_EQ(p->bindParameter(2, ORVEX_HOSTTYPE_ASCII, texts, lengths, 4), ORVEX_OK);
  // The rows in the open transaction, which the reply reports.
  ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
  for (std::uint32_t i = 0; i < kRows; ++i) EXPECT_EQ(p->getRowStatus()[i], 1) << i;
  EXPECT_EQ(single("SELECT COUNT(*) FROM ROLLED"), "10");
  // The same rows once more, the reply saying the work was rolled back.
  run("ARM FLAGS ROLLED-BACK");
  EXPECT_EQ(p->execute(), ORVEX_NOT_OK);
  EXPECT_EQ(p->error().getErrorCode(), -10999) << p->error().getErrorText();
  EXPECT_STREQ(p->error().getErrorText(),
               "Internal Error: split batch execute rolled back but server did not set an error");
  for (std::uint32_t i = 0; i < kRows; ++i) EXPECT_EQ(p->getRowStatus()[i], -2) << i;
  connection_->releaseStatement(p);
  connection_->rollback();
}

}  // namespace
}  // namespace ORVEX
