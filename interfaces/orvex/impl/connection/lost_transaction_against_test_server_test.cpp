// The end of a write transaction whose sessions are gone, against the test
// server killed (SIGKILL) and started again on its port and database file
// while the connection waits: the commit fails with the error of the loss,
// with RECONNECT on and off, sends nothing and rolls back what ran on a new
// session since; the rollback has nothing to undo; a COMMIT whose reply
// never came says that its outcome is unknown, and it is (the killed
// server had committed or not); a commit with nothing lost still costs one
// round trip. Two sessions: a statement routed to the second session, which
// dies, loses the transaction the first one wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_commands.h"
#include "interfaces/orvex/impl/connection/testing/two_session_connection.h"
#include "interfaces/orvex/impl/transport/testing/restartable_test_server.h"

namespace ORVEX {
namespace {

using Session::Connection;
using testing::RestartableTestServer;

constexpr char kUser[] = "commit-user";
constexpr char kPassword[] = "C\xC3\xB6mmit-P\xC3\xA4ss;1";  // "Cömmit-Päss;1" in UTF-8
constexpr char kOutcomeUnknown[] =
    "The outcome of the COMMIT is unknown: the connection was lost after the COMMIT was sent and "
    "before its reply arrived, so the transaction may have been committed or not";

class LostTransactionAgainstTestServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing());
    ASSERT_TRUE(server_.addUser(kUser, kPassword));
    ASSERT_TRUE(server_.start()) << server_.output();
    Connection& setup = connect(true);
    ASSERT_EQ(setup.executeSqlInternal("CREATE TABLE T (K INTEGER PRIMARY KEY)"), ORVEX_OK)
        << setup.error().getErrorText();
  }
  void TearDown() override {
    for (Connection* c : connections_) s_.release(*c);
  }

  // A new connection to the server with auto-commit off and RECONNECT as
  // `reconnect`; its connect is expected to succeed.
  Connection& connect(bool reconnect) {
    Connection& c = s_.connection();
    connections_.push_back(&c);
    ConnectProperties properties(c.getAllocator());
    properties.setProperty("AUTOCOMMIT", "0");
    properties.setProperty("RECONNECT", reconnect ? "1" : "0");
    properties.setProperty("COMMUNICATIONTIMEOUT", "30000");
    const std::string host = server_.address();
    EXPECT_EQ(c.connect(host.c_str(), EncodedString::NTS, kUser, EncodedString::NTS, kPassword,
                        EncodedString::NTS, ORVEX_StringEncodingType::UTF8, properties),
              ORVEX_OK)
        << c.error().getErrorText();
    return c;
  }
  static ORVEX_Retcode insert(Connection& c, int key) {
    return c.executeSqlInternal(("INSERT INTO T VALUES (" + std::to_string(key) + ")").c_str());
  }
  // The server killed and started again on its port and files.
  void restart() {
    server_.kill();
    ASSERT_TRUE(server_.start()) << server_.output();
  }
  // The keys of T as a session of its own reads them ("[[1], [2]]").
  std::string committedKeys() {
    Connection& c = connect(true);
    Error error(c.getAllocator());
    RequestPacket request(nullptr, c.getAllocator());
    ReplyPacket reply;
    if (!testing::buildCommandRequest(c, request, error, "ROWS SELECT K FROM T ORDER BY K") ||
        c.sqlaexecute(0, request, reply, 0, error, false, true) != ORVEX_OK) {
      return std::string("<failed: ") + error.getErrorText() + ">";
    }
    const Communication::Protocol::Part part = reply.getFirstSegment(&c).findPart(
        static_cast<std::uint8_t>(Communication::Protocol::PartKind::COMMAND));
    std::string keys(reinterpret_cast<const char*>(part.getData()), part.getReadableLength());
    reply.release();
    return keys;
  }
  std::ptrdiff_t requests() const { return server_.countEvents("request"); }

  RestartableTestServer server_;

 private:
  testing::SessionRuntime s_;
  std::vector<Connection*> connections_;
};

// The issue as an application meets it: a row written, the server gone
// (and back, or not), the next statement fails; the commit must not say
// that the row was committed, whether the connection reconnects, stays
// down or cannot reach a server.
TEST_F(LostTransactionAgainstTestServer, ACommitAfterTheSessionWasLostFailsWithTheLoss) {
  struct Case {
    const char* name;
    bool reconnect;
    bool serverBack;  // started again before the next statement
  };
  const Case cases[] = {
      {"RECONNECT on", true, true},
      {"RECONNECT off", false, true},
      {"RECONNECT on, no server to reconnect to", true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Connection& c = connect(k.reconnect);
    ASSERT_EQ(insert(c, 1), ORVEX_OK) << c.error().getErrorText();
    ASSERT_EQ(c.getTransactionStatus(), static_cast<int>(TransactionState::WRITE));
    server_.kill();
    if (k.serverBack) {
      ASSERT_TRUE(server_.start()) << server_.output();
    }
    EXPECT_EQ(insert(c, 2), ORVEX_NOT_OK);
    ASSERT_EQ(c.error().getErrorCode(), -10807) << c.error().getErrorText();
    const std::string loss = c.error().getErrorText();
    const std::uint64_t entries = c.error().getErrorCount();
    EXPECT_TRUE(c.hasLostTransaction());
    const std::ptrdiff_t before = requests();

    EXPECT_EQ(c.commit(), ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), -10807) << c.error().getErrorText();
    EXPECT_EQ(c.error().getErrorText(), loss) << "the error of the loss, as it was reported";
    EXPECT_EQ(c.error().getErrorCount(), entries) << "nothing was sent: no unknown outcome";
    EXPECT_EQ(requests(), before) << "no COMMIT on a session of its own\n" << server_.events();
    EXPECT_FALSE(c.hasLostTransaction()) << "the commit reported it";
    if (!k.serverBack) {
      ASSERT_TRUE(server_.start()) << server_.output();
    }
    EXPECT_EQ(committedKeys(), "[]");
    // The connection goes on: a new transaction commits, once reconnected.
    if (k.reconnect) {
      ASSERT_EQ(insert(c, 3), ORVEX_OK) << c.error().getErrorText();
      EXPECT_EQ(c.commit(), ORVEX_OK) << c.error().getErrorText();
      EXPECT_EQ(committedKeys(), "[[3]]");
      ASSERT_EQ(c.executeSqlInternal("DELETE FROM T"), ORVEX_OK);
      ASSERT_EQ(c.commit(), ORVEX_OK);
    } else {
      EXPECT_FALSE(c.isConnected());
      EXPECT_EQ(insert(c, 3), ORVEX_NOT_OK);
      EXPECT_EQ(c.error().getErrorCode(), -10821) << c.error().getErrorText();
    }
  }
}

// A server error that releases the connection (level 2) in a write
// transaction closes the connection: the transaction is lost as well, and
// its commit fails with the server's error instead of reconnecting and
// committing nothing.
TEST_F(LostTransactionAgainstTestServer, ASessionTheServerReleasedLosesTheTransaction) {
  for (const bool onTheCommit : {false, true}) {
    SCOPED_TRACE(onTheCommit ? "the COMMIT's reply releases" : "a statement's reply releases");
    Connection& c = connect(true);
    ASSERT_EQ(insert(c, 1), ORVEX_OK) << c.error().getErrorText();
    ASSERT_EQ(c.executeSqlInternal("ARM ERROR 9300 LEVEL 2 TEXT session released"), ORVEX_OK)
        << c.error().getErrorText();
    if (!onTheCommit) {
      EXPECT_EQ(insert(c, 2), ORVEX_NOT_OK);
      ASSERT_EQ(c.error().getErrorCode(), 9300) << c.error().getErrorText();
    }
    const std::ptrdiff_t before = requests();
    EXPECT_EQ(c.commit(), ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), 9300) << c.error().getErrorText();
    EXPECT_STREQ(c.error().getErrorText(), "session released");
    EXPECT_EQ(requests() - before, onTheCommit ? 1 : 0) << server_.events();
    EXPECT_FALSE(c.isConnected());
    EXPECT_FALSE(c.hasLostTransaction());
    EXPECT_EQ(committedKeys(), "[]");
  }
}

// What ran on the new session after the loss belongs to the same
// transaction: the failed commit rolls it back, so that none of it is
// committed later. A rollback of a lost transaction has nothing to undo:
// it succeeds without a request, and the next transaction commits.
// Switching auto-commit on commits the open transaction: that commit fails
// as well (its error in the list).
TEST_F(LostTransactionAgainstTestServer, TheWorkAfterTheLossEndsWithIt) {
  enum class End { COMMIT, ROLLBACK, AUTO_COMMIT_ON };
  struct Case {
    const char* name;
    End end;
    bool workAfter;       // a row written on the new session after the loss
    std::int32_t code;    // of the connection's error afterwards
    std::ptrdiff_t sent;  // requests of the end
  };
  const Case cases[] = {
      {"commit, work after the loss", End::COMMIT, true, -10807, 1},
      {"rollback, work after the loss", End::ROLLBACK, true, 0, 1},
      {"rollback, nothing after the loss", End::ROLLBACK, false, 0, 0},
      {"auto-commit switched on", End::AUTO_COMMIT_ON, false, -10807, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Connection& c = connect(true);
    ASSERT_EQ(insert(c, 1), ORVEX_OK) << c.error().getErrorText();
    restart();
    ASSERT_EQ(insert(c, 2), ORVEX_NOT_OK);
    if (k.workAfter) {
      ASSERT_EQ(insert(c, 3), ORVEX_OK) << c.error().getErrorText();
      ASSERT_EQ(c.getTransactionStatus(), static_cast<int>(TransactionState::WRITE));
    }
    const std::ptrdiff_t before = requests();
    const std::ptrdiff_t commits = server_.countEvents("commit");
    switch (k.end) {
      case End::COMMIT:
        EXPECT_EQ(c.commit(), ORVEX_NOT_OK);
        break;
      case End::ROLLBACK:
        EXPECT_EQ(c.rollback(), ORVEX_OK) << c.error().getErrorText();
        break;
      case End::AUTO_COMMIT_ON:
        c.setAutoCommit(true, true);
        break;
    }
    EXPECT_EQ(c.error().getErrorCode(), k.code) << c.error().getErrorText();
    EXPECT_EQ(requests() - before, k.sent) << server_.events();
    EXPECT_EQ(server_.countEvents("commit"), commits) << "no COMMIT went out";
    EXPECT_EQ(c.getTransactionStatus(), static_cast<int>(TransactionState::NONE));
    EXPECT_FALSE(c.hasLostTransaction());
    EXPECT_EQ(committedKeys(), "[]");
    c.setAutoCommit(false, true);
    ASSERT_EQ(insert(c, 4), ORVEX_OK) << c.error().getErrorText();
    EXPECT_EQ(c.commit(), ORVEX_OK) << c.error().getErrorText();
    EXPECT_EQ(committedKeys(), "[[4]]");
    ASSERT_EQ(c.executeSqlInternal("DELETE FROM T"), ORVEX_OK);
    ASSERT_EQ(c.commit(), ORVEX_OK);
  }
}

// A COMMIT the server received and then died on: the error is the
// connection-down error, and the entry after it says the outcome is
// unknown, as it is: the killed server had committed (its reply held
// back, STOP 0) or not (the request held unrun, STALL).
TEST_F(LostTransactionAgainstTestServer, ACommitWhoseReplyNeverCameHasAnUnknownOutcome) {
  struct Case {
    const char* arm;
    const char* keys;  // committed, as the next server finds them
  };
  const Case cases[] = {{"ARM STOP 0", "[[1]]"}, {"ARM STALL", "[]"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arm);
    Connection& c = connect(true);
    ASSERT_EQ(insert(c, 1), ORVEX_OK) << c.error().getErrorText();
    ASSERT_EQ(c.executeSqlInternal(k.arm), ORVEX_OK) << c.error().getErrorText();
    const std::ptrdiff_t stalls = server_.countEvents("stall");
    std::future<ORVEX_Retcode> committed =
        std::async(std::launch::async, [&c] { return c.commit(); });
    // The server holds the COMMIT's reply: it dies while the client waits.
    ASSERT_TRUE(server_.waitForEvents("stall", stalls + 1)) << server_.events();
    server_.kill();
    ASSERT_EQ(committed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(committed.get(), ORVEX_NOT_OK);
    // (The errors of the reconnect that the server's absence failed come
    // after these two.)
    Error& error = c.error();
    ASSERT_GE(error.getErrorCount(), 2u) << error.getErrorText();
    EXPECT_EQ(error.getErrorCode(0), -10807);
    EXPECT_EQ(std::string(error.getErrorText(0)).rfind("Connection down: [", 0), 0u)
        << error.getErrorText(0);
    EXPECT_EQ(error.getErrorCode(1), -10807);
    EXPECT_STREQ(error.getErrorText(1), kOutcomeUnknown);
    EXPECT_FALSE(c.hasLostTransaction()) << "the commit reported it";
    ASSERT_TRUE(server_.start()) << server_.output();
    EXPECT_EQ(committedKeys(), k.keys);
    // The next commit is the application's next transaction.
    ASSERT_EQ(c.executeSqlInternal("DELETE FROM T"), ORVEX_OK) << c.error().getErrorText();
    EXPECT_EQ(c.commit(), ORVEX_OK) << c.error().getErrorText();
  }
}

// A commit that lost nothing: one COMMIT request, nothing more, with work
// and without.
TEST_F(LostTransactionAgainstTestServer, ACommitWithNothingLostCostsOneRoundTrip) {
  Connection& c = connect(true);
  for (const bool work : {false, true}) {
    SCOPED_TRACE(work ? "a row written" : "nothing to commit");
    if (work) {
      ASSERT_EQ(insert(c, 5), ORVEX_OK) << c.error().getErrorText();
    }
    const std::ptrdiff_t before = requests();
    const std::ptrdiff_t commits = server_.countEvents("commit");
    EXPECT_EQ(c.commit(), ORVEX_OK) << c.error().getErrorText();
    EXPECT_EQ(requests() - before, 1) << server_.events();
    EXPECT_EQ(server_.countEvents("commit") - commits, 1);
  }
  EXPECT_EQ(committedKeys(), "[[5]]");
}

// A connection of two sessions: the anchor writes, a statement routed to
// the second session meets its death. The reset closes both sessions, so
// the write on the anchor is lost too: the commit fails.
TEST(LostTransactionAgainstSystem, ASecondSessionThatDiesLosesTheTransaction) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::TwoSessionConnection t({"a,master,volume=1", "b,volume=2"});
  ASSERT_EQ(t.failure, "");
  ASSERT_TRUE(t.openSecond({2, SITE_TYPE_PRIMARY})) << t.failure;
  Connection& c = t.c;
  c.setAutoCommit(false, false);
  ASSERT_EQ(c.executeSqlInternal("CREATE TABLE S (K INTEGER)", t.anchor, false, true), ORVEX_OK)
      << c.error().getErrorText();
  ASSERT_EQ(c.executeSqlInternal("INSERT INTO S VALUES (1)", t.anchor, false, true), ORVEX_OK)
      << c.error().getErrorText();
  ASSERT_EQ(c.getTransactionStatus(), static_cast<int>(TransactionState::WRITE));
  ASSERT_EQ(c.executeSqlInternal("ARM CLOSE", t.second, false, false), ORVEX_OK)
      << c.error().getErrorText();
  EXPECT_EQ(c.executeSqlInternal("SELECT K FROM S", t.second, false, false), ORVEX_NOT_OK);
  ASSERT_EQ(c.error().getErrorCode(), -10807) << c.error().getErrorText();
  const std::ptrdiff_t commits = t.system.countEvents("commit", "a");

  EXPECT_EQ(c.commit(), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), -10807) << c.error().getErrorText();
  EXPECT_EQ(t.system.countEvents("commit", "a"), commits) << t.system.events();
}

}  // namespace
}  // namespace ORVEX
