// Result sets whose execute or FETCH reply the test server breaks on
// purpose (its result set faults, and a FETCH reply that never comes):
// the rows that can be read come with their values, then the error the
// result set or the execute gives, and the connection serves the next
// query afterwards. The rows and errors follow docs/wire-protocol.md
// ("Result sets"): a field that runs past its part is runtime error 59
// when its row is read, rows that do not end where their part ends are
// runtime error 59 for every row of the part, and so are a negative row
// count and a FETCH reply without rows that does not say they ended;
// ROW_NOT_FOUND on a part with rows is a broken reply, metadata that does
// not lie in its part runtime error 79, a result under a function code
// without one or a query's code without its result set id too, a LOB
// column or a type code without a translator is refused when the result
// is described, a reply cut short, stopped or never sent is a failed
// receive (its time-out names the whole wait), after which a connection to
// a server that names no version reconnects.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/statement/testing/query_session.h"

// Named apart: the test programs compile their sources in unity batches.
namespace ORVEX::malformed_replies_tests {
namespace {

using testing::QuerySession;
using testing::TextRow;

// Which reply the fault breaks: the execute reply (armed before the
// query), or the first FETCH reply (armed once the execute reply's 32
// rows were read).
enum class Reply { EXECUTE, FETCH };

// How the reading ends after the rows that can be read.
enum class End {
  EXECUTE_FAILS,  // no result set
  NEXT_FAILS,     // the move to the next row fails
};

// What the rows that can be read hold: the server's rows as they are, or
// (metadata of one more column than the rows hold) the keys in pairs.
enum class Layout { ROWS, KEY_PAIRS };

struct Case {
  const char* arm;  // the ARM command
  Reply reply;
  bool keysOnly;  // SELECT K instead of SELECT K, V
  int limit;      // the query's rows
  int readable;   // rows read before the end
  Layout layout;
  std::int32_t described;  // columns of the metadata
  End end;
  std::int32_t code;  // of the error
  const char* text;   // a piece of the error text; null: not compared
};

constexpr char RECONNECTED[] = "Session has been reconnected after an error (";
constexpr char ROW_UNREADABLE[] = "Internal error: protocol error reading result set data";
constexpr char BROKEN_REPLY[] = "Invalid reply packet structure";

// FETCH replies of 10 rows after the execute reply's 32: a query of 40
// rows has one FETCH, its last chunk; one of 60 rows a FETCH of 10 first.
const Case kCases[] = {
    // The execute reply.
    {"ARM RESULT ROW-CUT 3", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2, End::EXECUTE_FAILS,
     -10108, RECONNECTED},
    {"ARM RESULT ROW-PAST 3", Reply::EXECUTE, false, 40, 2, Layout::ROWS, 2, End::NEXT_FAILS,
     -10514, ROW_UNREADABLE},
    {"ARM RESULT COUNT 1", Reply::EXECUTE, false, 40, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT COUNT 1", Reply::EXECUTE, false, 5, 5, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    // Rows that end before the part does: none of the chunk's rows can be
    // told apart, so none is read.
    {"ARM RESULT COUNT -1", Reply::EXECUTE, false, 5, 0, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT COUNT -1", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    // A last chunk that does not say so: the next FETCH finds the cursor
    // the server closed.
    {"ARM RESULT ATTRIBUTES 0", Reply::EXECUTE, false, 5, 5, Layout::ROWS, 2, End::NEXT_FAILS, 9105,
     nullptr},
    // ROW_NOT_FOUND on a part with rows: a reply that contradicts itself.
    {"ARM RESULT ATTRIBUTES 0x0A", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2,
     End::EXECUTE_FAILS, -10905, BROKEN_REPLY},
    // Two columns described, one in the rows: 32 fields are 16 rows.
    {"ARM RESULT COLUMNS 1", Reply::EXECUTE, true, 40, 16, Layout::KEY_PAIRS, 2, End::NEXT_FAILS,
     -10514, ROW_UNREADABLE},
    // One column described, two in the rows: the fields do not end with
    // the part.
    {"ARM RESULT COLUMNS -1", Reply::EXECUTE, false, 5, 0, Layout::ROWS, 1, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT TYPE 2 100", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2, End::EXECUTE_FAILS,
     -10333, "Unsupported database type in parameter/column (2), unexpected type (100)."},
    // Two descriptors are 48 bytes; the name area follows them.
    {"ARM RESULT METADATA-CUT 30", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2,
     End::EXECUTE_FAILS, -10905, BROKEN_REPLY},
    {"ARM RESULT METADATA-CUT 52", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2,
     End::EXECUTE_FAILS, -10905, BROKEN_REPLY},
    {"ARM RESULT NO-METADATA 1", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2, End::EXECUTE_FAILS,
     -10905, BROKEN_REPLY},
    // The parts of a query's result under a code that has none, and a
    // query's code without its result set's id.
    {"ARM RESULT FUNCTION-CODE 0", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2,
     End::EXECUTE_FAILS, -10905, BROKEN_REPLY},
    {"ARM RESULT FUNCTION-CODE 2", Reply::EXECUTE, false, 5, 0, Layout::ROWS, 2, End::EXECUTE_FAILS,
     -10905, BROKEN_REPLY},
    {"ARM RESULT NO-ID 1", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2, End::EXECUTE_FAILS,
     -10905, BROKEN_REPLY},
    // A negative row count: no row of the part can be told apart.
    {"ARM RESULT ROW-COUNT -1", Reply::EXECUTE, false, 40, 0, Layout::ROWS, 2, End::NEXT_FAILS,
     -10514, ROW_UNREADABLE},
    {"ARM RESULT ROW-COUNT -7", Reply::EXECUTE, false, 5, 0, Layout::ROWS, 2, End::NEXT_FAILS,
     -10514, ROW_UNREADABLE},
    // The first FETCH reply.
    {"ARM RESULT ROW-CUT 3", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10108,
     RECONNECTED},
    {"ARM RESULT ROW-PAST 3", Reply::FETCH, false, 60, 34, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT COUNT 1", Reply::FETCH, false, 40, 40, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT COUNT -1", Reply::FETCH, false, 40, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT COUNT -1", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT ATTRIBUTES 0", Reply::FETCH, false, 40, 40, Layout::ROWS, 2, End::NEXT_FAILS, 9105,
     nullptr},
    {"ARM RESULT ATTRIBUTES 0x0A", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS,
     -10514, ROW_UNREADABLE},
    {"ARM RESULT ROW-COUNT -3", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS,
     -10514, ROW_UNREADABLE},
    // No row, and a word that more follow (or none at all).
    {"ARM RESULT EMPTY 2", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    {"ARM RESULT EMPTY 0", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10514,
     ROW_UNREADABLE},
    // Never answered: the receive's time-out (COMMUNICATIONTIMEOUT below).
    {"ARM STALL", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10108,
     "(89009 : Socket connect timeout (1000 ms)"},
    // Stopped half-way: the time-out names the whole wait, not what was
    // left of it once the first bytes had come.
    {"ARM STOP 100", Reply::FETCH, false, 60, 32, Layout::ROWS, 2, End::NEXT_FAILS, -10108,
     "(89009 : Socket connect timeout (1000 ms)"},
};

constexpr char LAST_THREE[] = "SELECT K FROM T ORDER BY K DESC LIMIT 3";

// The rows `c` reads with values, from the server's rows of its query.
std::vector<TextRow> readableRows(const Case& c, const std::vector<TextRow>& server) {
  std::vector<TextRow> rows;
  for (int i = 0; i < c.readable; ++i) {
    if (c.layout == Layout::ROWS) {
      rows.push_back(server.at(static_cast<std::size_t>(i)));
    } else {
      rows.push_back({server.at(2 * static_cast<std::size_t>(i))[0],
                      server.at(2 * static_cast<std::size_t>(i) + 1)[0]});
    }
  }
  return rows;
}

std::string errorOf(ResultSet& r) {
  return std::to_string(r.error().getErrorCode()) + " " + r.error().getErrorText();
}

TEST(MalformedRepliesAgainstTestServer, RowsUpToTheFaultThenItsErrorAndTheConnectionGoesOn) {
  std::string why;
  const testing::TestServerSystem* system = testing::sharedQueryServer(why);
  ORVEX_SKIP_UNLESS(why);
  constexpr auto BOUND = std::chrono::seconds(10);
  for (const Case& c : kCases) {
    const std::string query = std::string(c.keysOnly ? "SELECT K" : "SELECT K, V") +
                              " FROM T ORDER BY K LIMIT " + std::to_string(c.limit);
    SCOPED_TRACE(std::string(c.arm) +
                 (c.reply == Reply::EXECUTE ? " on the execute reply, " : " on a FETCH reply, ") +
                 query);
    const bool stall = std::string(c.arm) == "ARM STALL" || std::string(c.arm) == "ARM STOP 100";
    QuerySession::Settings settings = {{"FETCHSIZE", "10"}, {"PREFETCH", "FALSE"}};
    if (stall) settings.emplace_back("COMMUNICATIONTIMEOUT", "1000");
    QuerySession s(*system, settings);
    ASSERT_EQ(s.failure, "");
    bool ok = false;
    const std::vector<TextRow> server = s.sqliteRows(query, ok);
    ASSERT_TRUE(ok) << s.error.getErrorText();
    ASSERT_EQ(server.size(), static_cast<std::size_t>(c.limit));

    Statement* statement = s.statement();
    ASSERT_NE(statement, nullptr);
    if (c.reply == Reply::EXECUTE) {
      ASSERT_EQ(s.command(c.arm), ORVEX_OK) << s.error.getErrorText();
    }
    const ORVEX_Retcode executed = QuerySession::execute(*statement, query);
    if (c.end == End::EXECUTE_FAILS) {
      EXPECT_EQ(executed, ORVEX_NOT_OK);
      EXPECT_EQ(statement->error().getErrorCode(), c.code) << statement->error().getErrorText();
      if (c.text != nullptr) {
        EXPECT_NE(std::string(statement->error().getErrorText()).find(c.text), std::string::npos)
            << statement->error().getErrorText();
      }
      EXPECT_EQ(statement->getResultSet(), nullptr);
    } else {
      ASSERT_EQ(executed, ORVEX_OK) << statement->error().getErrorText();
      ResultSet& r = *statement->getResultSet();
      ASSERT_NE(r.getResultSetMetaData(), nullptr);
      EXPECT_EQ(r.getResultSetMetaData()->getColumnCount(), c.described);
      std::vector<TextRow> rows;
      ORVEX_Retcode moved = ORVEX_OK;
      const auto start = std::chrono::steady_clock::now();
      // Each move reads one row; bounded, so that counts that do not add
      // up cannot keep it going.
      for (int moves = 0; moves < 2 * c.limit + 10; ++moves) {
        if (c.reply == Reply::FETCH && moves == 32) {
          ASSERT_EQ(s.command(c.arm), ORVEX_OK) << s.error.getErrorText();
        }
        moved = r.next();
        if (moved != ORVEX_OK) break;
        rows.push_back(testing::currentRow(r, c.described));
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, BOUND);
      EXPECT_NE(moved, ORVEX_OK) << "the rows did not end";
      if (c.end == End::NEXT_FAILS) {
        EXPECT_EQ(rows, readableRows(c, server));
        EXPECT_EQ(moved, ORVEX_NOT_OK);
        EXPECT_EQ(r.error().getErrorCode(), c.code) << r.error().getErrorText();
        if (c.text != nullptr) {
          EXPECT_NE(std::string(r.error().getErrorText()).find(c.text), std::string::npos)
              << errorOf(r);
        }
      }
    }
    // The connection serves the next query, on the same session or a new
    // one.
    EXPECT_TRUE(s.c.isConnected());
    Statement* after = s.statement();
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(QuerySession::execute(*after, LAST_THREE), ORVEX_OK) << after->error().getErrorText();
    std::vector<std::string> keys;
    while (after->getResultSet()->next() == ORVEX_OK) {
      keys.push_back(testing::columnText(*after->getResultSet(), 1).value_or(""));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"0100000", "0099999", "0099998"}));
  }
}

}  // namespace
}  // namespace ORVEX::malformed_replies_tests
