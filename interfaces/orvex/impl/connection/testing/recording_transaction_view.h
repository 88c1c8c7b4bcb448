// Test double of the transaction of a logical connection as its statements
// see it (transaction_view.h). Commit, rollback and the switches of the key
// operations answer what the test scripted on the connection's own errors
// (connection_script.h); the hooks and the choice of the primary are
// recorded ("onCommit", "primary"); the choice of the primary lets an
// outstanding prefetch take its reply in first, as the connection does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/connection_script.h"
#include "interfaces/orvex/impl/connection/transaction_view.h"

namespace ORVEX::Session::testing {

class RecordingTransactionView : public TransactionView {
 public:
  explicit RecordingTransactionView(ConnectionScript& script) : script_(script) {}
  RecordingTransactionView(const RecordingTransactionView&) = delete;
  RecordingTransactionView& operator=(const RecordingTransactionView&) = delete;

  std::int32_t primaryConnectionForStatement() override {
    script_.takePrefetchReply();
    script_.record("primary");
    return script_.primaryId;
  }
  std::uint64_t currentTransactionNumber() const noexcept override {
    return script_.transactionNumber;
  }
  int getTransactionStatus() const override { return transactionStatus; }
  bool isWriteTransactionMember(std::int32_t id) const noexcept override {
    return std::find(notWriteMembers.begin(), notWriteMembers.end(), id) == notWriteMembers.end();
  }
  int getTransactionIsolation() const override { return script_.isolationLevel; }
  ORVEX_Retcode rollback() override { return script_.answered(script_.own, "rollback"); }
  ORVEX_Retcode commit() override { return script_.answered(script_.own, "commit"); }
  void setAutoCommitForKeyAdministration(bool on) noexcept override {
    script_.record(on ? "autocommit on" : "autocommit off");
  }
  bool isDDLAutocommit() const noexcept override { return ddlAutocommit; }
  ORVEX_Retcode setDDLAutocommit(bool on) noexcept override {
    const ORVEX_Retcode rc =
        script_.answered(script_.own, on ? "ddl autocommit on" : "ddl autocommit off");
    if (rc == ORVEX_OK) ddlAutocommit = on;
    return rc;
  }
  ORVEX_Retcode setIsolationLevelForKeyAdministration(int level) noexcept override {
    const ORVEX_Retcode rc = script_.answered(script_.own, "isolation " + std::to_string(level));
    if (rc == ORVEX_OK) script_.isolationLevel = level;
    return rc;
  }
  void onDDL() noexcept override { script_.record("onDDL"); }
  void onCommit() noexcept override { script_.record("onCommit"); }
  void onRollback() noexcept override { script_.record("onRollback"); }

  std::int32_t implicitXAState() const noexcept override { return xaState; }
  void setImplicitXAState(std::int32_t state) noexcept override {
    xaState = state;
    xaStates.push_back(state);
  }
  bool isImplicitXAMode() const noexcept override { return implicitXAMode; }
  bool isXAJoinCandidate(std::int32_t id) const noexcept override {
    return std::find(xaJoinCandidates.begin(), xaJoinCandidates.end(), id) !=
           xaJoinCandidates.end();
  }
  void clearXAJoinCandidates() noexcept override {
    xaJoinCandidates.clear();
    ++xaJoinCandidateClears;
  }
  std::span<const unsigned char> xaTransactionId() const noexcept override {
    return {xaTransactionIdBytes.data(), xaTransactionIdBytes.size()};
  }

  // ---- What the test sets and reads ----

  int transactionStatus = 0;
  // The physical connections that are no write-transaction members (every
  // other one is).
  std::vector<std::int32_t> notWriteMembers;
  bool ddlAutocommit = true;
  // The implicit XA side: the mode, the state and every state set in
  // order, the join candidates and how often they were cleared, the id.
  bool implicitXAMode = false;
  std::int32_t xaState = IMPLICIT_XA_NONE;
  std::vector<std::int32_t> xaStates;
  std::vector<std::int32_t> xaJoinCandidates;
  int xaJoinCandidateClears = 0;
  std::vector<unsigned char> xaTransactionIdBytes;

 private:
  ConnectionScript& script_;
};

}  // namespace ORVEX::Session::testing
