// Bench support: operations measured in turns against the same peer, each
// turn `turn` calls of one operation after the other, timed in the
// benchmark thread's CPU time, so that the machine's changing load (other
// processes, the peer's own share of the cores) reaches every side of their
// ratios alike. Counters, a call of each over the whole run:
// <name>_cpu_us (the thread's CPU time) and <name>_switches (the thread's
// voluntary context switches: a receive that found no reply yet and
// slept); ratio, the median of the turns' ratios of the first operation
// over the second, and ratio_<name> of the first over each further one.
// (getrusage's split of CPU time into user and system time comes from tick
// samples, and put much of a query's user time into the system's where a
// profile showed otherwise: perf gives that split.)
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/testing/process_cpu_time.h"

namespace ORVEX::testing {

// One operation: its name and a call that returns "" when it did well,
// else why not (the benchmark is skipped with it).
struct TurnOperation {
  std::string name;
  std::function<std::string()> call;
};

namespace turns_detail {

struct ThreadUsage {
  std::int64_t cpu = 0;  // nanoseconds
  std::int64_t switches = 0;
};

inline ThreadUsage threadUsage() {
  ThreadUsage u;
  u.cpu = threadCpuNanoseconds();
  rusage r{};
  if (::getrusage(RUSAGE_THREAD, &r) == 0) u.switches = r.ru_nvcsw;
  return u;
}

inline double median(std::vector<double>& values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace turns_detail

inline void measureInTurns(benchmark::State& state, int turn,
                           const std::vector<TurnOperation>& operations) {
  using turns_detail::ThreadUsage;
  const std::size_t n = operations.size();
  std::vector<ThreadUsage> totals(n);
  std::vector<std::vector<double>> ratios(n);  // [0] unused
  std::vector<std::int64_t> spent(n);
  std::string why;
  for (auto _ : state) {
    for (std::size_t k = 0; k < n; ++k) {
      const ThreadUsage before = turns_detail::threadUsage();
      for (int i = 0; i < turn && why.empty(); ++i) why = operations[k].call();
      const ThreadUsage after = turns_detail::threadUsage();
      spent[k] = after.cpu - before.cpu;
      totals[k].cpu += spent[k];
      totals[k].switches += after.switches - before.switches;
    }
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    for (std::size_t k = 1; k < n; ++k) {
      if (spent[k] > 0) {
        ratios[k].push_back(static_cast<double>(spent[0]) / static_cast<double>(spent[k]));
      }
    }
  }
  const double calls = static_cast<double>(state.iterations()) * turn;
  if (calls == 0) return;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& name = operations[k].name;
    state.counters[name + "_cpu_us"] = static_cast<double>(totals[k].cpu) / 1e3 / calls;
    state.counters[name + "_switches"] = static_cast<double>(totals[k].switches) / calls;
    if (k == 0 || ratios[k].empty()) continue;
    state.counters[k == 1 ? "ratio" : "ratio_" + name] = turns_detail::median(ratios[k]);
  }
}

template <class First, class Second>
void measureInTurns(benchmark::State& state, int turn, const std::string& firstName, First first,
                    const std::string& secondName, Second second) {
  measureInTurns(state, turn, {{firstName, first}, {secondName, second}});
}

}  // namespace ORVEX::testing
