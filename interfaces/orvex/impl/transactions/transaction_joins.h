// Joining a physical connection to the running transaction of its logical
// connection before a statement is sent on it: a read command by
// membership alone, a write command in a write transaction through an XA
// join on the server.
//
// The logical connection supplies what the joins use through
// TransactionJoinServices; the XA start and the XA join itself (request,
// send, reconnect) are its own. A join that fails leaves the record as it
// was; exceptions of startTransaction and of the record's operations reach
// the caller.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"

namespace ORVEX {

class TransactionJoinServices {
 public:
  virtual ~TransactionJoinServices() = default;
  virtual Transaction& getTransaction() noexcept = 0;
  // Lets a pending result-set prefetch take in its outstanding reply.
  virtual void cachePendingPrefetch() = 0;
  // Starts a transaction on `id`, which becomes the primary.
  virtual void startTransaction(std::int32_t id, bool isForWriteCommand) = 0;
  // True when `id` was opened for hint-based or forced routing.
  virtual bool isRoutedConnection(std::int32_t id) const noexcept = 0;
  // Opens the distributed transaction; false with the error object set.
  virtual bool xaStart() = 0;
  // Joins `id` to the distributed transaction (a reconnect may replace
  // `id`); false with the error object set.
  virtual bool joinDistributedTransaction(std::int32_t& id) = 0;
  // Sets runtime error `error` on the error object.
  virtual void setRuntimeError(RuntimeError error) noexcept = 0;

 protected:
  TransactionJoinServices() = default;
  TransactionJoinServices(const TransactionJoinServices&) = default;
  TransactionJoinServices& operator=(const TransactionJoinServices&) = default;
};

// Makes `id` part of the running transaction (starting one when there is
// none). Returns the id to use, 0 on failure (the error object says why).
std::int32_t joinToCurrentTransaction(TransactionJoinServices& connection, std::int32_t id,
                                      bool isForWriteCommand);
// The same inside a write transaction: members and XA join candidates as
// they are, routed connections without a join, others by an XA join
// (after an XA start when no distributed transaction is open yet).
std::int32_t joinToWriteTransaction(TransactionJoinServices& connection, std::int32_t id,
                                    bool isForWriteCommand);

}  // namespace ORVEX
