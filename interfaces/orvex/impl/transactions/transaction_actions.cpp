#include "interfaces/orvex/impl/transactions/transaction_actions.h"

#include <iterator>

namespace ORVEX {

namespace {

constexpr const char* TRANSACTION_ACTION_NAMES[] = {
    "TA_NONE",
    "TA_WRITETRANS",
    "TA_READTRANS",
    "TA_COMMIT",
    "TA_ROLLBACK",
    "TA_CLOSE_SESSION",
    "TA_COMMIT_WITH_READTRANS",
    "TA_COMMIT_WITH_WRITETRANS",
    "TA_ROLLBACK_WITH_READTRANS",
    "TA_ROLLBACK_WITH_WRITETRANS",
};

// Ends the transaction and starts the next one on `id`, which then joins in
// the role the reply reports.
void restartOn(Transaction& transaction, std::int32_t id, bool forWrite) {
  transaction.end(false);
  transaction.getOwner().updatePrimaryConnection(id);
  if (forWrite) {
    transaction.markWriteTransaction(id);
  } else {
    transaction.markReadTransaction(id);
  }
}

}  // namespace

const char* transactionActionName(std::int32_t code) noexcept {
  if (code < 0 || code >= static_cast<std::int32_t>(std::size(TRANSACTION_ACTION_NAMES))) {
    return nullptr;
  }
  return TRANSACTION_ACTION_NAMES[code];
}

TransactionActionResult applyTransactionAction(Transaction& transaction, std::int32_t code,
                                               std::int32_t id) {
  switch (static_cast<TransactionAction>(code)) {
    case TransactionAction::NONE:
      return TransactionActionResult::APPLIED;
    case TransactionAction::WRITE_TRANSACTION:
      transaction.markWriteTransaction(id);
      return TransactionActionResult::APPLIED;
    case TransactionAction::READ_TRANSACTION:
      transaction.markReadTransaction(id);
      return TransactionActionResult::APPLIED;
    case TransactionAction::COMMIT:
    case TransactionAction::ROLLBACK:
      transaction.end(false);
      return TransactionActionResult::APPLIED;
    case TransactionAction::CLOSE_SESSION:
      return TransactionActionResult::SESSION_CLOSED;
    case TransactionAction::COMMIT_WITH_READ_TRANSACTION:
    case TransactionAction::ROLLBACK_WITH_READ_TRANSACTION:
      restartOn(transaction, id, false);
      return TransactionActionResult::APPLIED;
    case TransactionAction::COMMIT_WITH_WRITE_TRANSACTION:
    case TransactionAction::ROLLBACK_WITH_WRITE_TRANSACTION:
      restartOn(transaction, id, true);
      return TransactionActionResult::APPLIED;
  }
  return TransactionActionResult::UNKNOWN_CODE;
}

}  // namespace ORVEX
