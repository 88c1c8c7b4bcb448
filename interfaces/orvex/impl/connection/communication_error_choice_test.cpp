// The choice of the runtime error after a failed transfer or a session the
// server closed, row by row, and the reconnect rule that follows it: only
// the requests whose loss the caller learns of (commit, rollback, or a
// request repeatable below isolation level 2) reconnect on a current
// server; an old server reconnects on every allowed failure.
#include "interfaces/orvex/impl/connection/communication_error_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/request_flags.h"

namespace ORVEX {
namespace {

CommunicationErrorFacts receiveFailure() {
  CommunicationErrorFacts f;
  f.receiveFailed = true;
  return f;
}

TEST(CommunicationErrorChoiceTest, TheFirstRowThatHoldsGivesIndexAndReason) {
  struct Row {
    const char* name;
    CommunicationErrorFacts facts;
    std::int32_t index;
    const char* reason;
    bool reset;
    bool clearErrors;
  };
  auto with = [](auto change) {
    CommunicationErrorFacts f = receiveFailure();
    change(f);
    return f;
  };
  const Row rows[] = {
      {"closing wins over everything", with([](auto& f) {
         f.closing = true;
         f.cancelWithDisconnect = true;
       }),
       2, "[CONNECTION CLOSING] - NO RECONNECT ERROR", false, false},
      {"the drop of a statement id never reconnects",
       with([](auto& f) { f.requestFlags = REQUEST_NO_RECONNECT | REQUEST_COMMITS; }), 2,
       "[RECONNECT NOT ALLOWED] - NO RECONNECT ERROR", false, false},
      {"cancel with disconnect", with([](auto& f) { f.cancelWithDisconnect = true; }), 3,
       "[CANCELLATION WITH DISCONNECT]", true, false},
      {"not recoverable", with([](auto& f) { f.sessionRecoverable = false; }), 2,
       "[SESSION NOT RECOVERABLE SET BY SERVER]", true, false},
      {"aborted", with([](auto& f) { f.sessionAborted = true; }), 2, "[SESSION ABORTED]", true,
       false},
      {"closed by the server in a write transaction with a command pending", with([](auto& f) {
         f.fromTransactionUpdate = true;
         f.writeTransaction = f.commandPending = true;
       }),
       2, "[SESSION CLOSED][WRITE TRANS][CMD PENDING]", true, false},
      {"closed by the server on a prepare", with([](auto& f) {
         f.fromTransactionUpdate = true;
         f.requestFlags = REQUEST_PREPARES;
       }),
       8, "[SESSION CLOSED][NO WRITE TRAN OR CMD PENDING][CMD PREPARE]", true, true},
      {"closed by the server otherwise", with([](auto& f) { f.fromTransactionUpdate = true; }), 2,
       "[SESSION CLOSED][NO WRITE TRANS OR NO CMD PENDING]", true, true},
      {"write transaction, receive failed", with([](auto& f) { f.writeTransaction = true; }), 1,
       "[WRITE TRANS OR REPLY TOO LARGE][RECV FAILED]", true, false},
      {"reply too large under auto-commit",
       with([](auto& f) { f.replyTooLarge = f.autoCommit = true; }), 2,
       "[WRITE TRANS OR REPLY TOO LARGE][RECV FAILED]", true, false},
      {"write transaction, the commit's receive failed", with([](auto& f) {
         f.writeTransaction = true;
         f.requestFlags = REQUEST_COMMITS;
       }),
       2, "[WRITE TRANS OR REPLY TOO LARGE][RECV FAILED]", true, false},
      {"write transaction, DDL auto-commit on",
       with([](auto& f) { f.writeTransaction = f.ddlAutocommit = true; }), 2,
       "[WRITE TRANS OR REPLY TOO LARGE][RECV FAILED]", true, false},
      {"write transaction, send failed, command pending", with([](auto& f) {
         f.writeTransaction = f.commandPending = true;
         f.receiveFailed = false;
       }),
       1, "[WRITE TRANS][SEND FAILED][CMD PENDING]", true, false},
      {"write transaction, send failed, nothing pending", with([](auto& f) {
         f.writeTransaction = true;
         f.receiveFailed = false;
       }),
       8, "[WRITE TRANS][SEND FAILED][NO CMD PENDING]", true, false},
      {"rollback without write transaction",
       with([](auto& f) { f.requestFlags = REQUEST_ROLLS_BACK; }), 8,
       "[NO WRITE TRAN][COMMIT/ROLLBACK TRAN]", true, false},
      {"prepare", with([](auto& f) { f.requestFlags = REQUEST_PREPARES; }), 8,
       "[NO WRITE TRAN][CMD PREPARE]", true, false},
      {"send failed", with([](auto& f) { f.receiveFailed = false; }), 8,
       "[NO WRITE TRAN][SEND FAILED]", true, false},
      {"old server, receive failed", with([](auto& f) { f.oldServer = true; }), 8,
       "[NO WRITE TRAN][OLD CLIENT BEHAVIOR]", true, false},
      {"receive failed", receiveFailure(), 2, "[NO WRITE TRAN][RECV FAILED]", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommunicationErrorChoice choice = chooseCommunicationError(row.facts);
    EXPECT_EQ(choice.index, row.index);
    EXPECT_EQ(std::string(choice.reason), row.reason);
    EXPECT_EQ(choice.reset, row.reset);
    EXPECT_EQ(choice.clearErrors, row.clearErrors);
  }
}

TEST(CommunicationErrorChoiceTest, ReconnectOnlyWhereTheCallerLearnsWhatWasLost) {
  struct Row {
    const char* name;
    std::int32_t index;
    std::uint32_t flags;
    std::int32_t isolationLevel;
    bool oldServer;
    bool reconnectEnabled;
    bool sessionAborted;
    bool reconnect;
    std::int32_t indexAfter;  // without a reconnect, or kept with one
    const char* reason;       // null: nothing traced
  };
  const Row rows[] = {
      {"commit", 8, REQUEST_COMMITS, 1, false, true, false, true, 8,
       "[RECONNECT DUE TO SESSION RECOVERABLE]"},
      {"rollback", 8, REQUEST_ROLLS_BACK, 3, false, true, false, true, 8,
       "[RECONNECT DUE TO SESSION RECOVERABLE]"},
      {"repeatable below level 2", 8, REQUEST_REPEATABLE_BELOW_ISOLATION_2, 1, false, true, false,
       true, 8, "[RECONNECT DUE TO SESSION RECOVERABLE]"},
      {"repeatable, but at level 2", 8, REQUEST_REPEATABLE_BELOW_ISOLATION_2, 2, false, true, false,
       false, 2, "[SESSION NOT RECOVERABLE"},
      {"a prepare is not repeated on a new session", 8, REQUEST_PREPARES, 1, false, true, false,
       false, 2, "[SESSION NOT RECOVERABLE"},
      {"commit with RECONNECT off", 8, REQUEST_COMMITS, 1, false, false, false, false, 2,
       "[SESSION NOT RECOVERABLE"},
      {"connection down stays", 2, REQUEST_COMMITS, 1, false, true, false, false, 2, nullptr},
      {"rolled back stays", 1, 0, 1, false, true, false, false, 1, nullptr},
      {"old server reconnects", 2, 0, 1, true, true, false, true, 2,
       "[RECONNECT DUE TO CONNECTING TO AN OLD SERVER]"},
      {"old server, aborted session", 8, 0, 1, true, true, true, false, 2, "[RECONNECT OFF"},
      {"old server, RECONNECT off keeps 1", 1, 0, 1, true, false, false, false, 1, nullptr},
      {"old server, RECONNECT off keeps 3", 3, 0, 1, true, false, false, false, 3, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommunicationErrorFacts f;
    f.requestFlags = row.flags;
    f.isolationLevel = row.isolationLevel;
    f.oldServer = row.oldServer;
    f.reconnectEnabled = row.reconnectEnabled;
    f.sessionAborted = row.sessionAborted;
    const ReconnectChoice choice = chooseReconnect(row.index, f);
    EXPECT_EQ(choice.reconnect, row.reconnect);
    EXPECT_EQ(choice.index, row.indexAfter);
    if (row.reason == nullptr) {
      EXPECT_EQ(choice.reason, nullptr);
    } else {
      ASSERT_NE(choice.reason, nullptr);
      EXPECT_EQ(std::string(choice.reason), row.reason);
    }
  }
}

}  // namespace
}  // namespace ORVEX
