#include "zqt/base/wide_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using zqtc::impl::int128;
using zqtc::impl::uint128;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// Random operands mixed with the values where carries and signs turn.
std::vector<std::uint64_t> operands() {
  std::vector<std::uint64_t> v = {
      0,        1,   2, 3, 0xFFFFFFFFu, 0x100000000u, 0x7FFFFFFFFFFFFFFFu, 0x8000000000000000u,
      kMax - 1, kMax};
  std::mt19937_64 rng(5);
  for (int i = 0; i < 300; ++i) {
    const std::uint64_t r = rng();
    v.push_back(r);
    v.push_back(r >> (rng() % 64));
  }
  return v;
}

TEST(WideArithmetic, MultiplyAgainstInt128) {
  const auto v = operands();
  for (std::uint64_t a : v) {
    for (std::uint64_t b : v) {
      std::uint64_t high = 0;
      const std::uint64_t low = zqtc::impl::mul_64x64_128(a, b, high);
      const uint128 p = static_cast<uint128>(a) * b;
      ASSERT_EQ(low, static_cast<std::uint64_t>(p)) << a << " * " << b;
      ASSERT_EQ(high, static_cast<std::uint64_t>(p >> 64)) << a << " * " << b;
    }
  }
  std::uint64_t high = 0;
  EXPECT_EQ(zqtc::impl::mul_64x64_128(kMax, kMax, high), 1u);
  EXPECT_EQ(high, kMax - 1);
}

TEST(WideArithmetic, UnsignedDivisionAgainstInt128) {
  const auto v = operands();
  std::mt19937_64 rng(6);
  for (std::uint64_t divisor : v) {
    if (divisor == 0) continue;
    for (std::uint64_t low : v) {
      // high below the divisor, so the quotient fits: 0, the largest, random.
      for (std::uint64_t high : {std::uint64_t{0}, divisor - 1, rng() % divisor}) {
        std::uint64_t rem = 0;
        const std::uint64_t q = zqtc::impl::div_128_64(high, low, divisor, rem);
        const uint128 n = (static_cast<uint128>(high) << 64) | low;
        ASSERT_EQ(q, static_cast<std::uint64_t>(n / divisor))
            << high << ":" << low << " / " << divisor;
        ASSERT_EQ(rem, static_cast<std::uint64_t>(n % divisor));
      }
    }
  }
  std::uint64_t rem = 0;
  EXPECT_EQ(zqtc::impl::div_128_64(kMax - 1, kMax, kMax, rem), kMax);
  EXPECT_EQ(rem, kMax - 1);
  // The product round trip: (a * b + r) / b gives back a and r.
  std::uint64_t high = 0;
  const std::uint64_t low = zqtc::impl::mul_64x64_128(1000000007u, 0xFFFFFFFFFFFFu, high);
  EXPECT_EQ(zqtc::impl::div_128_64(high, low + 12345, 0xFFFFFFFFFFFFu, rem), 1000000007u);
  EXPECT_EQ(rem, 12345u);
}

TEST(WideArithmetic, SignedDivisionAgainstInt128) {
  std::mt19937_64 rng(7);
  std::vector<std::int64_t> divisors = {1, -1, 2, -2, 7, -7, kMax64, kMin64, kMin64 + 1};
  for (int i = 0; i < 200; ++i) {
    divisors.push_back(static_cast<std::int64_t>(rng() >> (rng() % 64)) *
                       ((rng() & 1) != 0 ? 1 : -1));
  }
  std::vector<std::int64_t> quotients = {0, 1, -1, kMax64, kMin64, kMin64 + 1};
  for (int i = 0; i < 50; ++i) quotients.push_back(static_cast<std::int64_t>(rng()));
  for (std::int64_t d : divisors) {
    if (d == 0) continue;
    for (std::int64_t wanted : quotients) {
      // A dividend whose quotient is `wanted`, with a remainder of either sign.
      const int128 base = static_cast<int128>(wanted) * d;
      const auto r = static_cast<std::int64_t>(
          rng() % (d < 0 ? -static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d)));
      for (int128 n : {base, base + r, base - r}) {
        const int128 q128 = n / d;
        if (q128 > kMax64 || q128 < kMin64) continue;
        const auto high = static_cast<std::int64_t>(n >> 64);
        const auto low = static_cast<std::uint64_t>(n);
        std::int64_t rem = 0;
        const std::int64_t q = zqtc::impl::div_128_64_signed(high, low, d, rem);
        ASSERT_EQ(q, static_cast<std::int64_t>(q128)) << static_cast<std::int64_t>(n) << " / " << d;
        ASSERT_EQ(rem, static_cast<std::int64_t>(n % d));
      }
    }
  }
  std::int64_t rem = 0;
  EXPECT_EQ(zqtc::impl::div_128_64_signed(-1, static_cast<std::uint64_t>(-7), 2, rem),
            -3);  // -7 / 2
  EXPECT_EQ(rem, -1);
  EXPECT_EQ(zqtc::impl::div_128_64_signed(0, 7, -2, rem), -3);
  EXPECT_EQ(rem, 1);
}

}  // namespace
