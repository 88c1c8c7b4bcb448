// The remembered existence test of one connect property.
#include "interfaces/orvex/impl/properties/property_presence.h"

namespace ORVEX {

bool PropertyPresence::in(const ConnectProperties& map) const {
  const std::uint64_t revision = map.revision();
  const std::uint64_t known = known_.load(std::memory_order_relaxed);
  if (known != NOTHING_KNOWN && (known >> 1) == revision) return (known & 1) != 0;
  const bool found = map.containsProperty(name_);
  known_.store((revision << 1) | (found ? 1 : 0), std::memory_order_relaxed);
  return found;
}

}  // namespace ORVEX
