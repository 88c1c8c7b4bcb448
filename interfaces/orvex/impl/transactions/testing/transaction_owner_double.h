// A TransactionOwner for tests: the trace level word, the primary choice
// and the anchor and last-execute ids are plain fields; the trace lines
// written land in a string; updatePrimaryConnection records its ids and
// sets the primary of the transaction it was pointed at, as the connection
// does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "zqt/base/allocator.h"
#include "zqt/base/sstream.h"

namespace ORVEX::testing {

class TransactionOwnerDouble : public TransactionOwner {
 public:
  TraceLevelWord getTraceFlags() const noexcept override { return traceFlags; }
  zqtc::ostream* getTraceStream() noexcept override { return &trace_; }
  PrimaryConnectionChoice getPrimaryConnectionChoice() const noexcept override { return choice; }
  std::int32_t getLastExecuteConnectionId() const noexcept override { return lastExecuteId; }
  std::int32_t getAnchorConnectionId() const noexcept override { return anchorId; }
  void updatePrimaryConnection(std::int32_t id) override {
    primaryUpdates.push_back(id);
    if (transaction != nullptr) transaction->setPrimaryConnectionId(id);
  }

  // What was written to the trace so far (the stream hands its text over
  // when asked; it is kept here).
  const std::string& trace() {
    const zqtc::string text = trace_.str();
    written_.append(text.data(), text.size());
    return written_;
  }

  TraceLevelWord traceFlags = 0;
  PrimaryConnectionChoice choice = PrimaryConnectionChoice::ANCHOR;
  std::int32_t lastExecuteId = 0;
  std::int32_t anchorId = 0;
  Transaction* transaction = nullptr;
  std::vector<std::int32_t> primaryUpdates;

 private:
  zqtc::ostringstream trace_{zqtc::allocator::get_default()};
  std::string written_;
};

}  // namespace ORVEX::testing
