// The transaction actions a reply reports (its transaction result code 0 to
// 9) and what each does to the connection's Transaction record.
//
// Only the record's part is done here. The connection runs what else an
// action asks for around it: its rollback handling for the ROLLBACK
// actions, the release of every physical connection for CLOSE_SESSION.
// Starting a transaction makes the reporting connection the primary
// (TransactionOwner::updatePrimaryConnection) before it joins.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/transactions/transaction_state.h"

namespace ORVEX {

enum class TransactionAction : std::int32_t {
  NONE = 0,
  WRITE_TRANSACTION = 1,
  READ_TRANSACTION = 2,
  COMMIT = 3,
  ROLLBACK = 4,
  CLOSE_SESSION = 5,
  COMMIT_WITH_READ_TRANSACTION = 6,
  COMMIT_WITH_WRITE_TRANSACTION = 7,
  ROLLBACK_WITH_READ_TRANSACTION = 8,
  ROLLBACK_WITH_WRITE_TRANSACTION = 9,
};

// The trace name of a result code ("TA_WRITETRANS", ...); null outside 0-9.
const char* transactionActionName(std::int32_t code) noexcept;

enum class TransactionActionResult {
  APPLIED,         // the record was updated (or NONE left it alone)
  SESSION_CLOSED,  // the caller releases the session; the record is untouched
  UNKNOWN_CODE,    // a code outside 0-9; the record is untouched
};

// Applies result code `code` reported by physical connection `id`. Raises
// what the record's operations raise (see transaction_state.h); the record
// is then as that operation left it.
TransactionActionResult applyTransactionAction(Transaction& transaction, std::int32_t code,
                                               std::int32_t id);

}  // namespace ORVEX
