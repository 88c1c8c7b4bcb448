#include "interfaces/orvex/impl/logon_settings/location_budget.h"

#include <algorithm>

namespace ORVEX {

bool locationBudget(std::int64_t total, std::int64_t start, std::int64_t now, std::int64_t node,
                    std::int64_t& length) noexcept {
  if (total == 0) {
    length = node;
    return true;
  }
  const std::int64_t remaining = start + total - now;
  if (remaining <= 0) return false;
  length = node == 0 ? remaining : std::min(remaining, node);
  return true;
}

}  // namespace ORVEX
