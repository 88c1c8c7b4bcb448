// ORVEX_WorkloadReplayContext: the figures of the implementation's replay
// context by name; 0 for a handle that points at nothing.
#include "interfaces/orvex/impl/resultset/workload_replay_context.h"
#include "interfaces/orvex/orvex_statement.h"

std::int64_t ORVEX_WorkloadReplayContext::figure(int index) const noexcept {
  return context_ != nullptr ? context_->figure(index) : 0;
}

std::int64_t ORVEX_WorkloadReplayContext::getCpuTime() const noexcept { return figure(0); }
std::int64_t ORVEX_WorkloadReplayContext::getWaitTime() const noexcept { return figure(1); }
std::int64_t ORVEX_WorkloadReplayContext::getMemoryUsed() const noexcept { return figure(2); }
std::int64_t ORVEX_WorkloadReplayContext::getNetworkSendingTime() const noexcept {
  return figure(3);
}
std::int64_t ORVEX_WorkloadReplayContext::getNetworkReceivingTime() const noexcept {
  return figure(4);
}
std::int64_t ORVEX_WorkloadReplayContext::getLockWaitDuration() const noexcept {
  return figure(5);
}
std::int64_t ORVEX_WorkloadReplayContext::getCompileTime() const noexcept { return figure(6); }
std::int64_t ORVEX_WorkloadReplayContext::getStatementDependencyWaitTime() const noexcept {
  return figure(7);
}
std::int64_t ORVEX_WorkloadReplayContext::getExecutionTime() const noexcept { return figure(8); }
std::int64_t ORVEX_WorkloadReplayContext::getExecutionOpenTime() const noexcept {
  return figure(9);
}
std::int64_t ORVEX_WorkloadReplayContext::getExecutionFetchTime() const noexcept {
  return figure(10);
}
std::int64_t ORVEX_WorkloadReplayContext::getExecutionCloseTime() const noexcept {
  return figure(11);
}
std::int64_t ORVEX_WorkloadReplayContext::getWorkloadReplayRequestStatus() const noexcept {
  return figure(ORVEX::WorkloadReplayContext::REQUEST_STATUS);
}

void ORVEX_WorkloadReplayContext::clear() noexcept {
  if (context_ != nullptr) context_->clear();
}
