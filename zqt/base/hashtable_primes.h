// The bucket counts of hash tables: 28 primes from 53 to 4294967291, each
// about twice the one before.
#pragma once

#include <cstdint>

namespace zqtc::impl {

// The smallest of the bucket-count primes that is at least `n`; 4294967291,
// the largest, for every larger n.
std::uint64_t hashtable_next_prime(std::uint64_t n) noexcept;

}  // namespace zqtc::impl
