#include "interfaces/orvex/impl/physicalconnection/connect_budget.h"

#include <limits>

namespace ORVEX {

std::int32_t ConnectBudget::remaining(std::int64_t nowMs) const noexcept {
  if (lengthMs == 0) return -1;
  const std::int64_t left = startMs + lengthMs - nowMs;
  if (left <= 0) return 0;
  constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(left < most ? left : most);
}

}  // namespace ORVEX
