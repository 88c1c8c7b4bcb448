// Hash table bucket counts (zqt/base/hashtable_primes.h).
#include "zqt/base/hashtable_primes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace zqtc::impl {

namespace {

constexpr std::uint64_t kPrimes[] = {
    53ull,        97ull,         193ull,        389ull,        769ull,       1543ull,
    3079ull,      6151ull,       12289ull,      24593ull,      49157ull,     98317ull,
    196613ull,    393241ull,     786433ull,     1572869ull,    3145739ull,   6291469ull,
    12582917ull,  25165843ull,   50331653ull,   100663319ull,  201326611ull, 402653189ull,
    805306457ull, 1610612741ull, 3221225473ull, 4294967291ull,
};
static_assert(std::size(kPrimes) == 28);

}  // namespace

std::uint64_t hashtable_next_prime(std::uint64_t n) noexcept {
  const std::uint64_t* found = std::lower_bound(std::begin(kPrimes), std::end(kPrimes), n);
  return found == std::end(kPrimes) ? kPrimes[std::size(kPrimes) - 1] : *found;
}

}  // namespace zqtc::impl
