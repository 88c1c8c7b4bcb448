// ORVEX::Session::TransactionView: the transaction of a logical connection
// as its statements see it: the primary, the transaction counter and
// state, the isolation level, commit and rollback, the switches the key
// operations of client-side encryption turn, the hooks after DDL, commit
// and rollback, and the implicit distributed transaction of prepared
// executions. One of the roles of
// StatementConnection (statement_connection.h), whose rules hold here.
#pragma once

#include <cstdint>
#include <span>

#include "interfaces/orvex/retcode.h"

namespace ORVEX::Session {

class TransactionView {
 public:
  virtual ~TransactionView() = default;

  // The transaction's primary connection, chosen first (the first usable
  // one) when no transaction runs and none is set; 0 while there is none.
  virtual std::int32_t primaryConnectionForStatement() = 0;
  // The counter of the connection's transaction: a statement records it
  // with each command, its result sets compare it.
  virtual std::uint64_t currentTransactionNumber() const noexcept = 0;
  // 0 no transaction, 1 read transaction, 2 write transaction.
  virtual int getTransactionStatus() const = 0;
  // Whether physical connection `connectionId` is a member of the current
  // write transaction (a commit or rollback ends the membership).
  virtual bool isWriteTransactionMember(std::int32_t connectionId) const noexcept = 0;
  // 1 read committed, 2 repeatable read, 3 serializable (0 allowed).
  virtual int getTransactionIsolation() const = 0;
  // Rolls the current transaction back (one ROLLBACK request).
  virtual ORVEX_Retcode rollback() = 0;
  // Commits it (one COMMIT request); the outcome in the connection's own
  // errors.
  virtual ORVEX_Retcode commit() = 0;
  // What the key operations of client-side encryption switch off and back
  // on around their own SQL: auto-commit (the connect property AUTOCOMMIT
  // is left as it stands), the auto-commit of DDL statements (on every
  // open session; the flag follows on success) and the isolation level (on
  // every open session, not remembered in the connect properties).
  virtual void setAutoCommitForKeyAdministration(bool on) noexcept = 0;
  virtual bool isDDLAutocommit() const noexcept = 0;
  virtual ORVEX_Retcode setDDLAutocommit(bool on) noexcept = 0;
  virtual ORVEX_Retcode setIsolationLevelForKeyAdministration(int level) noexcept = 0;
  // After a reply of function code 1 (DDL), 11 (commit), 12 (rollback);
  // a rollback also runs the rollback hook of every exported statement.
  virtual void onDDL() noexcept = 0;
  virtual void onCommit() noexcept = 0;
  virtual void onRollback() noexcept = 0;

  // ---- The implicit distributed transaction of prepared executions ----

  // The implicit XA state: none, active while a prepared execution runs in
  // implicit XA mode, joining while it runs on an XA join candidate.
  static constexpr std::int32_t IMPLICIT_XA_NONE = 0;
  static constexpr std::int32_t IMPLICIT_XA_ACTIVE = 1;
  static constexpr std::int32_t IMPLICIT_XA_JOINING = 2;
  virtual std::int32_t implicitXAState() const noexcept = 0;
  virtual void setImplicitXAState(std::int32_t state) noexcept = 0;
  // True when the server opens implicit distributed transactions for the
  // executions: it supports implicit XA sessions, auto-commit is off and
  // DDL auto-commit or the implicit XA join on prepare is on.
  virtual bool isImplicitXAMode() const noexcept = 0;
  // Whether physical connection `connectionId` waits to join the
  // distributed transaction with its next statement, and the end of every
  // such wait (after each prepared execution).
  virtual bool isXAJoinCandidate(std::int32_t connectionId) const noexcept = 0;
  virtual void clearXAJoinCandidates() noexcept = 0;
  // The bytes of the open distributed transaction's id (empty: none).
  virtual std::span<const unsigned char> xaTransactionId() const noexcept = 0;

 protected:
  TransactionView() = default;
  TransactionView(const TransactionView&) = default;
  TransactionView& operator=(const TransactionView&) = default;
};

}  // namespace ORVEX::Session
