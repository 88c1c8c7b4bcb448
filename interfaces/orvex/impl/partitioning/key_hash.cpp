#include "interfaces/orvex/impl/partitioning/key_hash.h"

namespace ORVEX {

std::uint32_t emptyKeyHash() noexcept {
  static const std::uint32_t hash = support::computeLookup2Hash(nullptr, 0);
  return hash;
}

}  // namespace ORVEX
