// Sequences of operations on a Transaction record for table-driven tests:
// one step names an operation, the connection id it is for and the error
// code it must raise (0: none). runTransactionSteps runs them in order and
// reports every step whose outcome differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/transactions/transaction_actions.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "zqt/base/exception.h"

namespace ORVEX::testing {

enum class TransactionOp {
  MARK_READ,
  MARK_WRITE,
  UPGRADE,
  ADD_READ,
  ADD_CANDIDATE,
  COMPLETE_JOIN,
  CLEAR_CANDIDATES,
  SET_XA_ID,  // a 4-byte id
  ADD_HINT_ROUTED,
  SET_PRIMARY,
  END,
  END_RESET_PRIMARY,
  ACTION,  // applyTransactionAction with the step's code
};

struct TransactionStep {
  TransactionOp op;
  std::int32_t id = 0;
  std::int32_t error = 0;  // the error code the step raises, 0 for none
  std::int32_t code = 0;   // the result code of an ACTION step
};

inline void runTransactionOp(Transaction& t, const TransactionStep& step) {
  static constexpr unsigned char XA_ID[] = {0xCA, 0xFE, 0x00, 0x01};
  switch (step.op) {
    case TransactionOp::MARK_READ:
      t.markReadTransaction(step.id);
      break;
    case TransactionOp::MARK_WRITE:
      t.markWriteTransaction(step.id);
      break;
    case TransactionOp::UPGRADE:
      t.upgradeToWriteTransaction(step.id);
      break;
    case TransactionOp::ADD_READ:
      t.addReadMember(step.id);
      break;
    case TransactionOp::ADD_CANDIDATE:
      t.addXAJoinCandidate(step.id);
      break;
    case TransactionOp::COMPLETE_JOIN:
      t.completeXAJoin(step.id);
      break;
    case TransactionOp::CLEAR_CANDIDATES:
      t.clearXAJoinCandidates();
      break;
    case TransactionOp::SET_XA_ID:
      t.setXATransactionId(step.id, XA_ID, sizeof XA_ID);
      break;
    case TransactionOp::ADD_HINT_ROUTED:
      t.addHintRouted(step.id);
      break;
    case TransactionOp::SET_PRIMARY:
      t.setPrimaryConnectionId(step.id);
      break;
    case TransactionOp::END:
      t.end(false);
      break;
    case TransactionOp::END_RESET_PRIMARY:
      t.end(true);
      break;
    case TransactionOp::ACTION:
      applyTransactionAction(t, step.code, step.id);
      break;
  }
}

// Runs the steps; the result lists "step N: raised X, expected Y" for each
// step whose error differs (empty when all match).
inline std::string runTransactionSteps(Transaction& t, const std::vector<TransactionStep>& steps) {
  std::string mismatches;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::int32_t raised = 0;
    try {
      runTransactionOp(t, steps[i]);
    } catch (const zqtc::exception& e) {
      e.set_handled();
      raised = e.error_code();
    }
    if (raised != steps[i].error) {
      mismatches += "step " + std::to_string(i) + ": raised " + std::to_string(raised) +
                    ", expected " + std::to_string(steps[i].error) + "\n";
    }
  }
  return mismatches;
}

// The ids of a set, in order.
inline std::vector<std::int32_t> idsOf(const Transaction::IdSet& set) {
  return std::vector<std::int32_t>(set.begin(), set.end());
}

}  // namespace ORVEX::testing
