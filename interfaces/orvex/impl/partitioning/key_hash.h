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

// The key of a canonical text: its hash in hash mode (`key` untouched),
// else `key` becomes the text. True.
template <class Text>
bool emitKeyText(std::uint32_t& hash, Text& key, const char* text, std::size_t length,
                 bool hashMode) {
  if (hashMode) {
    hash = hashPartitionKey(text, length);
  } else {
    key.assign(text, length);
  }
  return true;
}

}  // namespace ORVEX
