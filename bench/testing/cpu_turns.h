// Bench support: two operations measured in turns against the same peer,
// each turn `turn` calls of one, timed in the benchmark thread's CPU time,
// so that the machine's changing load (other processes, the peer's own
// share of the cores) reaches both sides of their ratio alike. Counters:
// <first>_cpu_us and <second>_cpu_us, a call of each over the whole run,
// and ratio, the median of the turns' ratios (first over second).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/testing/process_cpu_time.h"

namespace ORVEX::testing {

// `first` and `second` return "" when a call did well, else why not (the
// benchmark is skipped with it).
template <class First, class Second>
void measureInTurns(benchmark::State& state, int turn, const std::string& firstName, First first,
                    const std::string& secondName, Second second) {
  std::int64_t firstNanoseconds = 0;
  std::int64_t secondNanoseconds = 0;
  std::vector<double> ratios;
  std::string why;
  for (auto _ : state) {
    const std::int64_t start = threadCpuNanoseconds();
    for (int i = 0; i < turn && why.empty(); ++i) why = first();
    const std::int64_t between = threadCpuNanoseconds();
    for (int i = 0; i < turn && why.empty(); ++i) why = second();
    const std::int64_t end = threadCpuNanoseconds();
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    firstNanoseconds += between - start;
    secondNanoseconds += end - between;
    if (end > between) {
      ratios.push_back(static_cast<double>(between - start) / static_cast<double>(end - between));
    }
  }
  if (ratios.empty()) return;
  const double calls = static_cast<double>(state.iterations()) * turn;
  state.counters[firstName + "_cpu_us"] = static_cast<double>(firstNanoseconds) / 1e3 / calls;
  state.counters[secondName + "_cpu_us"] = static_cast<double>(secondNanoseconds) / 1e3 / calls;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
}

}  // namespace ORVEX::testing
