// TransactionJoinServices for tests: a transaction record with its owner
// double, the calls made listed as words ("prefetch", "start 3 write",
// "xastart", "xajoin 3", "error 160"), and the outcomes of the XA start and
// XA join as fields. A successful XA start sets a transaction id on the
// primary; a successful XA join completes the join on the record under the
// id the join hands back (`joinReplacesWith`, 0: the same).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/transactions/testing/transaction_owner_double.h"
#include "interfaces/orvex/impl/transactions/transaction_joins.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class TransactionJoinServicesDouble : public TransactionJoinServices {
 public:
  TransactionJoinServicesDouble() { owner.transaction = &transaction; }

  Transaction& getTransaction() noexcept override { return transaction; }
  void cachePendingPrefetch() override { calls.push_back("prefetch"); }
  void startTransaction(std::int32_t id, bool isForWriteCommand) override {
    calls.push_back("start " + std::to_string(id) + (isForWriteCommand ? " write" : " read"));
    owner.updatePrimaryConnection(id);
  }
  bool isRoutedConnection(std::int32_t id) const noexcept override { return routed.count(id) != 0; }
  bool xaStart() override {
    calls.push_back("xastart");
    if (!xaStartSucceeds) return false;
    static constexpr unsigned char XA_ID[] = {0x51, 0x52};
    transaction.setXATransactionId(transaction.getPrimaryConnectionId(), XA_ID, sizeof XA_ID);
    return true;
  }
  bool joinDistributedTransaction(std::int32_t& id) override {
    calls.push_back("xajoin " + std::to_string(id));
    if (!joinSucceeds) return false;
    if (joinReplacesWith != 0) id = joinReplacesWith;
    transaction.completeXAJoin(id);
    return true;
  }
  void setRuntimeError(RuntimeError error) noexcept override {
    calls.push_back("error " + std::to_string(static_cast<std::int32_t>(error)));
  }

  TransactionOwnerDouble owner;
  Transaction transaction{zqtc::allocator::get_default(), owner};
  std::set<std::int32_t> routed;
  bool xaStartSucceeds = true;
  bool joinSucceeds = true;
  std::int32_t joinReplacesWith = 0;
  std::vector<std::string> calls;
};

}  // namespace ORVEX::testing
