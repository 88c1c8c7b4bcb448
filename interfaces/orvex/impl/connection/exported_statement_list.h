// ORVEX::Session::ExportedStatementList: the statements the application
// holds through the exported interface of one logical connection, and what
// the connection asks of each of them (ConnectionStatement, implemented by
// the statement layer).
//
// Rules this file keeps:
// * The list has a mutex of its own; every walk (the rollback hooks, the
//   reconnect marks, the folding of counters, the count of the trace dump)
//   holds it, so that a
//   statement added or removed on another thread is never half seen.
// * The list does not own its statements: a statement is removed before it
//   is destroyed.
// * Statements are walked in the order they were added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "basisclient/synchronization/annotated_mutex.h"
#include "zqt/base/allocator.h"
#include "zqt/base/vector.h"

namespace ORVEX::Session {

// The profile counters of a statement, laid out as the connection's.
inline constexpr std::size_t STATEMENT_COUNTER_COUNT = 41;
using StatementCounters = std::array<std::uint64_t, STATEMENT_COUNTER_COUNT>;

// What the connection needs of a statement it holds for the application.
class ConnectionStatement {
 public:
  virtual ~ConnectionStatement() = default;
  // Called after the connection's transaction was rolled back.
  virtual void onRollback() noexcept = 0;
  // Called after the connection reconnected: the statement's server
  // objects are gone until it is prepared or executed anew.
  virtual void setReconnected() noexcept = 0;
  // The statement's profile counters, folded into the connection's.
  virtual StatementCounters& profileCounters() noexcept = 0;

 protected:
  ConnectionStatement() = default;
  ConnectionStatement(const ConnectionStatement&) = default;
  ConnectionStatement& operator=(const ConnectionStatement&) = default;
};

// Adds a statement's counters into `target`: its counters 28 and 29 are
// cleared first (they never reach the connection), then all of them are
// added and the statement's become 0.
void foldStatementCounters(StatementCounters& statement, StatementCounters& target) noexcept;
// Adds the counters of a statement that ends into `target` as
// foldStatementCounters does, without clearing the statement's.
void addEndedStatementCounters(const StatementCounters& statement,
                               StatementCounters& target) noexcept;

class ExportedStatementList {
 public:
  explicit ExportedStatementList(zqtc::allocator& allocator) noexcept : statements_(allocator) {}
  ExportedStatementList(const ExportedStatementList&) = delete;
  ExportedStatementList& operator=(const ExportedStatementList&) = delete;

  // Adds `statement` at the end. Raises zqtc::bad_alloc (the list then is
  // as it was).
  void add(ConnectionStatement& statement);
  // Removes `statement`; nothing when it is not listed.
  void remove(ConnectionStatement& statement) noexcept;
  std::size_t size() const noexcept;
  // Calls every listed statement's rollback hook, in list order.
  void rollbackAll() noexcept;
  // Marks every listed statement reconnected.
  void markAllReconnected() noexcept;
  // foldStatementCounters of every listed statement into `target`.
  void foldCounters(StatementCounters& target) noexcept;

 private:
  mutable Synchronization::AnnotatedMutex mutex_;
  zqtc::vector<ConnectionStatement*> statements_ CALDER_GUARDED_BY(mutex_);  // not owned
};

}  // namespace ORVEX::Session
