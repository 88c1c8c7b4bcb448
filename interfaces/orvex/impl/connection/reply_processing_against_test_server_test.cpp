// What the reply processing applies to the connection, against the test
// server: the TRANSACTION FLAGS the server arms for the next reply move the
// transaction (read, write, commit, rollback, and both combined), set the
// isolation level (the first option 2 only) and the DDL auto-commit flag;
// a session the server closes ends in a connection-down error without
// RECONNECT; server errors reach the error list (warnings give
// SUCCESS_WITH_INFO); a statement context with a reconnect wait timeout
// becomes the connection's; a reply whose transaction action the
// transaction cannot take is an internal error; the server errors that
// fail the reply (596, 716, an error of level 2) and the close a level-2
// error brings on in a write transaction with RECONNECT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/connection/testing/recording_connection_statement.h"

namespace ORVEX {
namespace {

constexpr int kCommitCounter = 3;
constexpr int kRollbackCounter = 4;

TEST(ReplyProcessingAgainstTestServer, TransactionFlagsMoveTheTransaction) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Row {
    const char* name;
    std::vector<const char*> armed;  // one ARM FLAGS ... before each STATE
    TransactionState state;
    bool anchorWriteMember;
    bool anchorReadMember;
    std::uint64_t commits;
    std::uint64_t rollbacks;
    std::uint32_t commandCounter;
  };
  using S = TransactionState;
  const Row rows[] = {
      {"write", {"WRITE-STARTED"}, S::WRITE, true, false, 0, 0, 1},
      {"read", {"NO-WRITE-STARTED"}, S::READ, false, true, 0, 0, 0},
      {"none", {"NONE"}, S::NONE, false, false, 0, 0, 0},
      {"write, then commit", {"WRITE-STARTED", "COMMITTED"}, S::NONE, false, false, 1, 0, 0},
      {"commit with a new write transaction",
       {"WRITE-STARTED", "COMMITTED WRITE-STARTED"},
       S::WRITE,
       true,
       false,
       1,
       0,
       1},
      {"read, then rollback", {"NO-WRITE-STARTED", "ROLLED-BACK"}, S::NONE, false, false, 0, 1, 0},
      {"rollback with a new read transaction",
       {"WRITE-STARTED", "ROLLED-BACK NO-WRITE-STARTED"},
       S::READ,
       false,
       true,
       0,
       1,
       0},
      {"rollback with a new write transaction",
       {"WRITE-STARTED", "ROLLED-BACK WRITE-STARTED"},
       S::WRITE,
       true,
       false,
       0,
       1,
       1},
  };
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  // A statement the application holds: every rollback a reply reports runs
  // its rollback hook.
  int handleToken = 0;
  t.c.setHandle(reinterpret_cast<ORVEX_Connection*>(&handleToken));
  std::vector<std::string> hooks;
  Session::testing::RecordingConnectionStatement held("held", hooks);
  t.c.registerExportedStatement(held);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    hooks.clear();
    // Each row on a new session and transaction.
    t.c.close(ORVEX::Connection::CloseMode::DISCONNECT);
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    const std::int32_t anchor = t.c.getAnchorConnectionId();
    const std::uint64_t commitsBefore = t.c.getCounter(kCommitCounter);
    const std::uint64_t rollbacksBefore = t.c.getCounter(kRollbackCounter);
    for (const char* flags : row.armed) {
      ASSERT_EQ(t.execute(std::string("ARM FLAGS ") + flags), ORVEX_OK) << t.error.getErrorText();
      ASSERT_EQ(t.execute("STATE"), ORVEX_OK) << flags << ": " << t.error.getErrorText();
    }
    Transaction& transaction = t.c.transaction();
    EXPECT_EQ(transaction.getState(), row.state);
    EXPECT_EQ(transaction.isWriteMember(anchor), row.anchorWriteMember);
    EXPECT_EQ(transaction.isWriteMemberAsOfLastReply(anchor), row.anchorWriteMember);
    EXPECT_EQ(transaction.isReadMember(anchor), row.anchorReadMember);
    EXPECT_EQ(transaction.getCommandCounter(), row.commandCounter);
    EXPECT_EQ(t.c.getCounter(kCommitCounter) - commitsBefore, row.commits);
    EXPECT_EQ(t.c.getCounter(kRollbackCounter) - rollbacksBefore, row.rollbacks);
    EXPECT_EQ(hooks.size(), row.rollbacks);
  }
  t.c.unregisterExportedStatement(held);
  t.c.setHandle(nullptr);
}

TEST(ReplyProcessingAgainstTestServer, IsolationLevelDdlFlagErrorsAndStatementContext) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({}, {"--reconnect-wait-timeout", "7"});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();

  ASSERT_EQ(t.execute("ARM FLAGS ISOLATION=2 ISOLATION=3"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_EQ(t.execute("STATE"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.c.getTransactionIsolation(), 2);  // only the first counts

  EXPECT_TRUE(t.c.isDDLAutocommit());
  ASSERT_EQ(t.execute("SET TRANSACTION AUTOCOMMIT DDL OFF"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_FALSE(t.c.isDDLAutocommit());
  EXPECT_EQ(t.c.fields().reconnectWaitTimeout, 7);
  EXPECT_TRUE(t.c.isSessionRecoverable());

  ASSERT_EQ(t.execute("ARM ERROR 4711 LEVEL 0 TEXT a warning"), ORVEX_OK);
  EXPECT_EQ(t.execute("STATE"), ORVEX_SUCCESS_WITH_INFO);
  EXPECT_EQ(t.error.getErrorCode(), 4711);

  ASSERT_EQ(t.execute("ARM ERROR 4712"), ORVEX_OK);
  EXPECT_EQ(t.execute("STATE"), ORVEX_OK);  // an ordinary error: the caller reads it
  EXPECT_EQ(t.error.getErrorCode(), 4712);
  EXPECT_TRUE(t.c.isConnected());
}

TEST(ReplyProcessingAgainstTestServer, ASessionTheServerClosesIsDownWithoutReconnect) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"RECONNECT", "0"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ASSERT_EQ(t.execute("ARM FLAGS SESSION-CLOSING"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.execute("STATE"), ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10807) << t.error.getErrorText();
  EXPECT_EQ(t.c.error().getErrorCode(), -10807);
  EXPECT_FALSE(t.c.isConnected());
  EXPECT_TRUE(t.system().waitForOpenSessions("a", 0));
}

// A write transaction reported by a session that is not the transaction's
// primary cannot be taken: runtime error 159, the transaction as it was.
TEST(ReplyProcessingAgainstTestServer, AnActionTheTransactionCannotTakeIsAnInternalError) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({}, {}, {"a,master,volume=1", "b,volume=2"});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const std::int32_t anchor = t.c.getAnchorConnectionId();
  const std::int32_t other =
      t.c.openConnection(SiteTypeVolumeId{2, SITE_TYPE_PRIMARY}, t.error, false);
  ASSERT_NE(other, 0) << t.error.getErrorText();
  ASSERT_EQ(t.execute("ARM FLAGS WRITE-STARTED", 0, anchor), ORVEX_OK);
  ASSERT_EQ(t.execute("STATE", 0, anchor), ORVEX_OK) << t.error.getErrorText();
  ASSERT_EQ(t.c.transaction().getState(), TransactionState::WRITE);

  ASSERT_EQ(t.execute("ARM FLAGS WRITE-STARTED", 0, other), ORVEX_OK);
  EXPECT_EQ(t.execute("STATE", 0, other), ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10922) << t.error.getErrorText();
  EXPECT_EQ(t.c.transaction().getState(), TransactionState::WRITE);
  EXPECT_FALSE(t.c.transaction().isWriteMember(other));
  EXPECT_TRUE(t.c.isConnected());
}

TEST(ReplyProcessingAgainstTestServer, ServerErrorsThatFailTheReply) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    const char* error;  // ARM ERROR ...
    bool writeTransaction;
    std::int32_t code;
    bool connected;  // afterwards
  };
  const struct {
    const char* reconnect;
    std::vector<Case> cases;
  } settings[] = {
      {"1",
       {{"596", "596", false, 596, true},
        {"stale parse information", "716", false, 716, true},
        {"level 2", "4713 LEVEL 2", false, 4713, true},
        {"level 2 in a write transaction", "4713 LEVEL 2", true, 4713, false}}},
      {"0", {{"level 2 in a write transaction, no RECONNECT", "4713 LEVEL 2", true, 4713, true}}},
  };
  for (const auto& setting : settings) {
    testing::ConnectedSystemConnection t({{"RECONNECT", setting.reconnect}});
    ASSERT_TRUE(t.system().started()) << t.system().output();
    for (const Case& k : setting.cases) {
      SCOPED_TRACE(k.name);
      ASSERT_EQ(t.connectAnew(), ORVEX_OK) << t.c.error().getErrorText();
      if (k.writeTransaction) {
        ASSERT_EQ(t.execute("ARM FLAGS WRITE-STARTED"), ORVEX_OK);
        ASSERT_EQ(t.execute("STATE"), ORVEX_OK) << t.error.getErrorText();
        ASSERT_EQ(t.c.transaction().getState(), TransactionState::WRITE);
      }
      ASSERT_EQ(t.execute(std::string("ARM ERROR ") + k.error), ORVEX_OK);
      EXPECT_EQ(t.execute("STATE"), ORVEX_NOT_OK);
      EXPECT_EQ(t.error.getErrorCode(), k.code) << t.error.getErrorText();
      EXPECT_EQ(t.c.isConnected(), k.connected);
      const std::string last = t.c.sendReceiveSteps().lastCommunicationError().text.c_str();
      EXPECT_EQ(last == "4713 : armed error", k.code == 4713) << last;
    }
  }
}

}  // namespace
}  // namespace ORVEX
