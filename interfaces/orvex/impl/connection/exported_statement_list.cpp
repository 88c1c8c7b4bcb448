// The exported statements of a connection; see exported_statement_list.h.
#include "interfaces/orvex/impl/connection/exported_statement_list.h"

#include <algorithm>

namespace ORVEX::Session {

namespace {

// Statement counters that stay with the statement.
constexpr std::size_t STATEMENT_ONLY_COUNTERS[] = {28, 29};

}  // namespace

void foldStatementCounters(StatementCounters& statement, StatementCounters& target) noexcept {
  for (const std::size_t index : STATEMENT_ONLY_COUNTERS) statement[index] = 0;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    target[i] += statement[i];
    statement[i] = 0;
  }
}

void addEndedStatementCounters(const StatementCounters& statement,
                               StatementCounters& target) noexcept {
  // Every counter in one pass, then the statement's own taken back out.
  for (std::size_t i = 0; i < statement.size(); ++i) target[i] += statement[i];
  for (const std::size_t index : STATEMENT_ONLY_COUNTERS) target[index] -= statement[index];
}

void ExportedStatementList::add(ConnectionStatement& statement) {
  Synchronization::MutexHold hold(mutex_);
  statements_.push_back(&statement);
}

void ExportedStatementList::remove(ConnectionStatement& statement) noexcept {
  Synchronization::MutexHold hold(mutex_);
  const auto found = std::find(statements_.begin(), statements_.end(), &statement);
  if (found != statements_.end()) statements_.erase(found);
}

std::size_t ExportedStatementList::size() const noexcept {
  Synchronization::MutexHold hold(mutex_);
  return statements_.size();
}

void ExportedStatementList::rollbackAll() noexcept {
  Synchronization::MutexHold hold(mutex_);
  for (ConnectionStatement* statement : statements_) statement->onRollback();
}

void ExportedStatementList::markAllReconnected() noexcept {
  Synchronization::MutexHold hold(mutex_);
  for (ConnectionStatement* statement : statements_) statement->setReconnected();
}

void ExportedStatementList::foldCounters(StatementCounters& target) noexcept {
  Synchronization::MutexHold hold(mutex_);
  for (ConnectionStatement* statement : statements_) {
    foldStatementCounters(statement->profileCounters(), target);
  }
}

}  // namespace ORVEX::Session
