#include "zqt/base/hashtable_primes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zqtc::impl {
namespace {

bool is_prime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

TEST(HashtableNextPrime, Boundaries) {
  const struct {
    std::uint64_t n, expected;
  } cases[] = {
      {0, 53},
      {1, 53},
      {53, 53},
      {54, 97},
      {97, 97},
      {98, 193},
      {3221225473u, 3221225473u},
      {3221225474u, 4294967291u},
      {4294967291u, 4294967291u},
      {4294967292u, 4294967291u},
      {UINT64_MAX, 4294967291u},
  };
  for (const auto& c : cases) EXPECT_EQ(hashtable_next_prime(c.n), c.expected) << c.n;
}

TEST(HashtableNextPrime, TheSequenceIsGrowingPrimes) {
  std::uint64_t previous = 0;
  int count = 0;
  for (std::uint64_t p = hashtable_next_prime(0);; p = hashtable_next_prime(p + 1)) {
    ++count;
    EXPECT_TRUE(is_prime(p)) << p;
    if (previous != 0) {
      EXPECT_GT(p, previous + previous / 4) << p;  // at least 1.25 times the one before
      EXPECT_LT(p, 2 * previous + previous / 4) << p;
    }
    if (p == 4294967291u) break;
    previous = p;
  }
  EXPECT_EQ(count, 28);
}

}  // namespace
}  // namespace zqtc::impl
