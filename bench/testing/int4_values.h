// Bench support: the INT4 host values of the integer parameter benchmarks
// (1,000,000 values of every magnitude, made once) and their baseline, the
// same values copied one at a time with memcpy.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace ORVEX::testing {

inline constexpr std::size_t INT4_VALUES = 1000000;

inline const std::vector<std::int32_t>& int4Values() {
  static const std::vector<std::int32_t> values = [] {
    std::mt19937 random(3);
    std::vector<std::int32_t> out(INT4_VALUES);
    for (std::int32_t& v : out) v = static_cast<std::int32_t>(random());
    return out;
  }();
  return values;
}

// Every value copied into a buffer of their bytes in every iteration, each
// copy a store of its own. (Out of line, its code aligned to a cache line:
// inlined, its loop lay wherever the code around it put it, and a loop
// across two cache lines took twice the time.)
[[gnu::noinline, gnu::aligned(64)]] inline void copyInt4Values(benchmark::State& state) {
  const std::vector<std::int32_t>& values = int4Values();
  std::vector<std::uint8_t> out(INT4_VALUES * 4);
  for (auto _ : state) {
    for (std::size_t i = 0; i < INT4_VALUES; ++i) {
      std::memcpy(out.data() + i * 4, &values[i], 4);
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace ORVEX::testing
