// The arithmetic of LOB positions and lengths: sums and products that
// saturate at the ends of the signed 64-bit range instead of overflowing.
// Positions come from the application and lengths from the server, and
// neither is bounded.
#pragma once

#include <cstdint>

namespace ORVEX {

inline std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

inline std::int64_t saturatedMultiply(std::int64_t a, std::int64_t k) noexcept {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, k, &r)) return (a > 0) == (k > 0) ? INT64_MAX : INT64_MIN;
  return r;
}

// length - p + 1: the units that remain from 1-based position p on.
inline std::int64_t remainingFrom(std::int64_t length, std::int64_t p) noexcept {
  return saturatedAdd(saturatedAdd(length, p == INT64_MIN ? INT64_MAX : -p), 1);
}

}  // namespace ORVEX
