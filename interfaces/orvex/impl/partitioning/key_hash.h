// The hash of a canonical key text: lookup2 over its bytes with initial
// value 0, as the server hashes its partition keys. A null address or a
// zero length is the hash of no bytes, which NULL and empty keys share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/partitioning/lookup2_hash.h"

namespace ORVEX {

inline std::uint32_t hashPartitionKey(const void* bytes, std::size_t length) noexcept {
  return support::computeLookup2Hash(length == 0 ? nullptr : bytes, length);
}

// The hash of no bytes, computed once.
std::uint32_t emptyKeyHash() noexcept;

}  // namespace ORVEX
