// The FETCHNEXT a forward-only result set sends ahead, against the test
// server: sent from the middle of a fetched chunk and its reply waiting at
// the chunk's end; taken in first by a new execute of the statement, by a
// close of the result set and by another statement's execute (whose
// result set then uses it); a failed one that fails its result set and
// not the other request; and one whose reply never comes, which ends the
// move that waits for it within the communication time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement/testing/query_session.h"

namespace ORVEX {
namespace {

using testing::QuerySession;
using testing::TextRow;

// 2000 rows in chunks of 500 after the execute reply's 32: the first
// fetched chunk holds rows 33 to 532 and lets the next FETCH go out from
// row 33 + 500 / 2.
constexpr char PREFETCH_QUERY[] = "SELECT K, V FROM T ORDER BY K LIMIT 2000";
constexpr std::int32_t ROWS = 2000;
constexpr std::int32_t PREFETCH_ROW = 283;
constexpr std::int32_t CHUNK_END = 532;

std::string keyOf(std::int32_t row) {
  char text[16];
  std::snprintf(text, sizeof text, "%07d", row);
  return text;
}

// A session with FETCHSIZE 500 and the query run on a statement of its own.
struct Query {
  explicit Query(const testing::TestServerSystem& server, const char* prefetch = "TRUE",
                 const QuerySession::Settings& more = {})
      : system(server), s(server, settingsOf(prefetch, more)) {
    if (!s.failure.empty()) return;
    statement = s.statement();
    if (statement == nullptr || QuerySession::execute(*statement, PREFETCH_QUERY) != ORVEX_OK) {
      s.failure = statement == nullptr ? "no statement" : statement->error().getErrorText();
      return;
    }
    r = statement->getResultSet();
    cursor = testing::cursorIdText(*r);
    connection = testing::connectionNumberOf(*r);
  }
  static QuerySession::Settings settingsOf(const char* prefetch,
                                           const QuerySession::Settings& more) {
    QuerySession::Settings all = {{"FETCHSIZE", "500"}, {"PREFETCH", prefetch}};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  // next up to row `row`, each row's key checked on the way.
  ::testing::AssertionResult moveTo(std::int32_t row) {
    while (r->getPositionState() != ResultSet::ON_ROW || current < row) {
      if (r->next() != ORVEX_OK) {
        return ::testing::AssertionFailure()
               << "next after row " << current << ": " << r->error().getErrorText();
      }
      ++current;
      if (testing::columnText(*r, 1) != keyOf(current)) {
        return ::testing::AssertionFailure() << "row " << current << " reads wrong";
      }
    }
    return ::testing::AssertionSuccess();
  }
  // The FETCH events of the cursor.
  std::vector<std::string> fetches() const { return testing::fetchEvents(system, cursor); }
  // The events of the session in order, each as its event name.
  std::vector<std::string> sessionEvents() const {
    const std::regex mine("\"connection\": " + connection + "[,}]");
    const std::regex name("\"event\": \"([a-z-]+)\"");
    std::vector<std::string> names;
    for (const std::string& line : testing::eventLines(
             system, [&](const std::string& l) { return std::regex_search(l, mine); })) {
      std::smatch match;
      if (std::regex_search(line, match, name)) names.push_back(match[1].str());
    }
    return names;
  }
  // The position of the first event `event` after event index `from`; -1.
  std::ptrdiff_t indexOf(const std::vector<std::string>& events, const std::string& event,
                         std::ptrdiff_t from = 0) const {
    for (auto i = static_cast<std::size_t>(from); i < events.size(); ++i) {
      if (events[i] == event) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  // Runs `sql` on a second statement of the session: its first column of
  // each row, or "<error text>".
  std::vector<std::string> otherQuery(const std::string& sql) {
    Statement* other = s.statement();
    if (other == nullptr) return {"<no statement>"};
    if (QuerySession::execute(*other, sql) != ORVEX_OK) {
      return {std::string("<") + other->error().getErrorText() + ">"};
    }
    std::vector<std::string> keys;
    ResultSet& result = *other->getResultSet();
    while (result.next() == ORVEX_OK) keys.push_back(testing::columnText(result, 1).value_or(""));
    return keys;
  }

  const testing::TestServerSystem& system;
  QuerySession s;
  Statement* statement = nullptr;
  ResultSet* r = nullptr;
  std::string cursor;
  std::string connection;
  std::int32_t current = 0;
};

const std::vector<std::string> kLastThree = {keyOf(100000), keyOf(99999), keyOf(99998)};
constexpr char LAST_THREE[] = "SELECT K FROM T ORDER BY K DESC LIMIT 3";

TEST(ResultSetPrefetchAgainstTestServer, GoesOutFromTheMiddleOfAChunkAndGivesTheSameRows) {
  std::string why;
  const testing::TestServerSystem* system = testing::sharedQueryServer(why);
  ORVEX_SKIP_UNLESS(why);
  for (const char* prefetch : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(std::string("PREFETCH ") + prefetch);
    const bool on = std::string(prefetch) == "TRUE";
    Query q(*system, prefetch);
    ASSERT_EQ(q.s.failure, "");
    ASSERT_TRUE(q.moveTo(PREFETCH_ROW - 1));
    EXPECT_EQ(q.fetches().size(), 1u);
    ASSERT_TRUE(q.moveTo(PREFETCH_ROW));
    // A request of the session after the move: the server has seen the
    // FETCH ahead before it.
    ASSERT_EQ(q.s.command("ROWS SELECT 1"), ORVEX_OK) << q.s.error.getErrorText();
    const std::vector<std::string> fetches = q.fetches();
    ASSERT_EQ(fetches.size(), on ? 2u : 1u);
    if (on) {
      EXPECT_EQ(testing::eventNumber(fetches[1], "first"), CHUNK_END + 1);
      const std::vector<std::string> events = q.sessionEvents();
      const std::ptrdiff_t ahead = q.indexOf(events, "fetch", q.indexOf(events, "fetch") + 1);
      EXPECT_LT(ahead, q.indexOf(events, "session-command", ahead));
    }
    ASSERT_TRUE(q.moveTo(ROWS));
    EXPECT_EQ(q.r->next(), ORVEX_NO_DATA_FOUND);
    EXPECT_EQ(q.fetches().size(), 4u);
    EXPECT_EQ(q.r->getPrefetch().getPrefetchCount(), on ? 3 : 0);
  }
}

TEST(ResultSetPrefetchAgainstTestServer, ANewExecuteACloseOrAnotherStatementTakeTheReplyFirst) {
  std::string why;
  const testing::TestServerSystem* system = testing::sharedQueryServer(why);
  ORVEX_SKIP_UNLESS(why);
  enum class Then { EXECUTE_AGAIN, CLOSE, OTHER_STATEMENT };
  for (const Then then : {Then::EXECUTE_AGAIN, Then::CLOSE, Then::OTHER_STATEMENT}) {
    SCOPED_TRACE(static_cast<int>(then));
    Query q(*system);
    ASSERT_EQ(q.s.failure, "");
    ASSERT_TRUE(q.moveTo(PREFETCH_ROW + 10));
    ASSERT_TRUE(q.r->getPrefetch().isOutstanding());
    std::vector<std::string> keys;
    switch (then) {
      case Then::EXECUTE_AGAIN:
        ASSERT_EQ(QuerySession::execute(*q.statement, LAST_THREE), ORVEX_OK)
            << q.statement->error().getErrorText();
        while (q.statement->getResultSet()->next() == ORVEX_OK) {
          keys.push_back(testing::columnText(*q.statement->getResultSet(), 1).value_or(""));
        }
        break;
      case Then::CLOSE:
        q.r->close();
        EXPECT_EQ(q.r->error().getErrorCount(), 0u) << q.r->error().getErrorText();
        keys = q.otherQuery(LAST_THREE);
        break;
      case Then::OTHER_STATEMENT:
        keys = q.otherQuery(LAST_THREE);
        break;
    }
    // The other request got its own reply, not the FETCH's.
    EXPECT_EQ(keys, kLastThree);
    const std::vector<std::string> events = q.sessionEvents();
    const std::ptrdiff_t ahead = q.indexOf(events, "fetch", q.indexOf(events, "fetch") + 1);
    ASSERT_GE(ahead, 0);
    EXPECT_LT(ahead, q.indexOf(events, "sql", ahead));
    if (then == Then::OTHER_STATEMENT) {
      // The result set goes on with the reply taken in for it.
      EXPECT_FALSE(q.r->getPrefetch().isOutstanding());
      EXPECT_TRUE(q.r->getPrefetch().hasCachedReply());
      ASSERT_TRUE(q.moveTo(ROWS));
      EXPECT_EQ(q.fetches().size(), 4u);
    } else {
      // The cursor is released after its reply was read.
      EXPECT_LT(ahead, q.indexOf(events, "close-result-set", ahead));
      EXPECT_EQ(q.fetches().size(), 2u);
    }
  }
}

TEST(ResultSetPrefetchAgainstTestServer, AFailedOneFailsItsResultSetAndNotTheNextRequest) {
  std::string why;
  const testing::TestServerSystem* system = testing::sharedQueryServer(why);
  ORVEX_SKIP_UNLESS(why);
  Query q(*system);
  ASSERT_EQ(q.s.failure, "");
  ASSERT_TRUE(q.moveTo(PREFETCH_ROW - 1));
  // The session's next request, the FETCH ahead, is answered with an error.
  ASSERT_EQ(q.s.command("ARM ERROR 4711 TEXT refused ahead"), ORVEX_OK) << q.s.error.getErrorText();
  ASSERT_TRUE(q.moveTo(PREFETCH_ROW));
  EXPECT_EQ(q.otherQuery(LAST_THREE), kLastThree);
  EXPECT_TRUE(q.r->getPrefetch().hasCachedError());
  ASSERT_TRUE(q.moveTo(CHUNK_END));
  EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
  EXPECT_EQ(q.r->error().getErrorCode(), 4711);
  EXPECT_STREQ(q.r->error().getErrorText(), "refused ahead");
  EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
  EXPECT_STREQ(q.r->error().getErrorText(),
               "Result set is closed (error in previous fetch command)");
  EXPECT_EQ(q.otherQuery(LAST_THREE), kLastThree);
}

TEST(ResultSetPrefetchAgainstTestServer, AFetchReplyThatNeverComesEndsWithinTheTimeOut) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  // Every session's second FETCH is never answered; the table is its own.
  testing::TestServerSystem system({"a,master"}, {"--fetch-fault", "stall@2"});
  ASSERT_TRUE(system.started()) << system.output();
  {
    QuerySession setup(system);
    ASSERT_EQ(setup.failure, "");
    Statement* s = setup.statement();
    ASSERT_EQ(QuerySession::execute(*s, "CREATE TABLE T (K VARCHAR(12) NOT NULL, V VARCHAR(60))"),
              ORVEX_OK);
    ASSERT_EQ(QuerySession::execute(*s, testing::tableSetupSql()), ORVEX_OK)
        << s->error().getErrorText();
    ASSERT_EQ(setup.c.commit(), ORVEX_OK);
  }
  constexpr auto BOUND = std::chrono::seconds(10);
  struct Case {
    const char* prefetch;
    bool closeWhileWaiting;
  };
  for (const Case& c : {Case{"FALSE", false}, Case{"TRUE", false}, Case{"TRUE", true}}) {
    SCOPED_TRACE(std::string("PREFETCH ") + c.prefetch + (c.closeWhileWaiting ? ", closed" : ""));
    Query q(system, c.prefetch, {{"COMMUNICATIONTIMEOUT", "1000"}});
    ASSERT_EQ(q.s.failure, "");
    ASSERT_TRUE(q.moveTo(c.closeWhileWaiting ? PREFETCH_ROW + 1 : CHUNK_END));
    const auto start = std::chrono::steady_clock::now();
    if (c.closeWhileWaiting) {
      ASSERT_TRUE(q.r->getPrefetch().isOutstanding());
      q.r->close();
      EXPECT_FALSE(q.r->getPrefetch().isPending());
    } else {
      // The FETCH's error: the time-out, after which the connection (of a
      // server that names no version) went on with a new session.
      EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
      EXPECT_EQ(q.r->error().getErrorCode(), -10108);
      EXPECT_NE(std::string(q.r->error().getErrorText()).find("(89009 : Socket connect timeout"),
                std::string::npos)
          << q.r->error().getErrorText();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, BOUND);
    if (!c.closeWhileWaiting) {
      EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
      EXPECT_STREQ(q.r->error().getErrorText(),
                   "Result set is closed (error in previous fetch command)");
    }
    EXPECT_EQ(q.s.c.outstandingPrefetch(), nullptr);
  }
}

}  // namespace
}  // namespace ORVEX
