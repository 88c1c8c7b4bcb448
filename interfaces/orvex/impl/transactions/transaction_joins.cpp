#include "interfaces/orvex/impl/transactions/transaction_joins.h"

#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

// The trace stream when the SQL trace is at `level` or above, else null.
zqtc::ostream* sqlTraceAt(const Transaction& transaction, std::uint32_t level) noexcept {
  TransactionOwner& owner = transaction.getOwner();
  if (traceLevelOf(owner.getTraceFlags(), TRACE_SHIFT_SQL) < level) return nullptr;
  return owner.getTraceStream();
}

void joinToReadTransaction(Transaction& transaction, std::int32_t id, bool isForWriteCommand) {
  if (isForWriteCommand) {
    transaction.getOwner().updatePrimaryConnection(id);
    transaction.upgradeToWriteTransaction(id);
  } else if (!transaction.isMember(id)) {
    transaction.addReadMember(id);
  }
}

}  // namespace

std::int32_t joinToCurrentTransaction(TransactionJoinServices& connection, std::int32_t id,
                                      bool isForWriteCommand) {
  connection.cachePendingPrefetch();
  Transaction& transaction = connection.getTransaction();
  if (transaction.isHintRouted(id)) {
    if (zqtc::ostream* out = sqlTraceAt(transaction, TRACE_LEVEL_INFO)) {
      *out << "SKIP ADDING HINT ROUTED CONNECTION " << id << " TO TRANSACTION\n";
    }
    return id;
  }
  if (zqtc::ostream* out = sqlTraceAt(transaction, TRACE_LEVEL_INFO)) {
    *out << "ADD CONNECTION " << id << " TO TRANSACTION\n" << transaction;
  }
  switch (transaction.getState()) {
    case TransactionState::NONE:
      connection.startTransaction(id, isForWriteCommand);
      return id;
    case TransactionState::READ:
      joinToReadTransaction(transaction, id, isForWriteCommand);
      return id;
    case TransactionState::WRITE:
      return joinToWriteTransaction(connection, id, isForWriteCommand);
  }
  connection.setRuntimeError(RuntimeError::INVALID_TRANSACTION_STATE);
  return 0;
}

std::int32_t joinToWriteTransaction(TransactionJoinServices& connection, std::int32_t id,
                                    bool /*isForWriteCommand*/) {
  connection.cachePendingPrefetch();
  Transaction& transaction = connection.getTransaction();
  const char* already = transaction.isWriteMember(id)       ? " IS ALREADY MEMBER\n"
                        : transaction.isXAJoinCandidate(id) ? " IS WRITE MEMBER CANDIDATE\n"
                                                            : nullptr;
  if (already != nullptr) {
    if (zqtc::ostream* out = sqlTraceAt(transaction, TRACE_LEVEL_DEBUG)) {
      *out << "TRANSACTION: " << id << already;
    }
    return id;
  }
  if (connection.isRoutedConnection(id)) return id;
  if (transaction.getXATransactionId().empty() && !connection.xaStart()) {
    if (zqtc::ostream* out = sqlTraceAt(transaction, TRACE_LEVEL_ERROR)) {
      *out << "TRANSACTION: XASTART FAILED\n";
    }
    return 0;
  }
  if (!connection.joinDistributedTransaction(id)) {
    if (zqtc::ostream* out = sqlTraceAt(transaction, TRACE_LEVEL_ERROR)) {
      *out << "TRANSACTION: XAJOIN FAILED\n";
    }
    return 0;
  }
  if (zqtc::ostream* out = sqlTraceAt(transaction, TRACE_LEVEL_DEBUG)) {
    *out << "TRANSACTION: XAJOIN OF " << id << "\n" << transaction;
  }
  return id;
}

}  // namespace ORVEX
