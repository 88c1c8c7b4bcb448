// Insertion and lookup of zqtc::map beside std::map (the baseline) in the
// same run, for 64-bit keys and for text keys, with 1 000 and 100 000
// elements in random order. Insert builds a fresh map each iteration (the
// destruction is measured with it); find looks up every key of a built map
// once per iteration, each iteration in another random order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zqt/base/map.h"

namespace {

template <class Key>
Key make_key(std::uint64_t r);

template <>
std::uint64_t make_key<std::uint64_t>(std::uint64_t r) {
  return r;
}

// Texts of 12 to 27 bytes with a common prefix, as names in a repository.
template <>
std::string make_key<std::string>(std::uint64_t r) {
  return "package/" + std::to_string(r % 1000000007u) + "/item";
}

// `n` distinct keys in random order.
template <class Key>
const std::vector<Key>& keys(std::size_t n) {
  static std::map<std::size_t, std::vector<Key>> cache;
  auto& k = cache[n];
  if (k.empty()) {
    std::mt19937_64 rng(n);
    std::map<Key, bool> seen;
    while (k.size() < n) {
      Key key = make_key<Key>(rng());
      if (seen.emplace(key, true).second) k.push_back(std::move(key));
    }
  }
  return k;
}

// About 2^20 indices into the first `n` keys: random permutations of them,
// one after the other. The benchmarks walk them without repeating a sequence
// for many iterations, so the branch predictor cannot learn the search paths
// of a small tree (which made the figures depend on code placement).
const std::vector<std::uint32_t>& permutations(std::size_t n) {
  static std::map<std::size_t, std::vector<std::uint32_t>> cache;
  auto& p = cache[n];
  if (p.empty()) {
    std::mt19937_64 rng(n + 1);
    std::vector<std::uint32_t> one(n);
    for (std::size_t i = 0; i < n; ++i) one[i] = static_cast<std::uint32_t>(i);
    for (std::size_t copies = std::max<std::size_t>(2, (std::size_t{1} << 20) / n); copies != 0;
         --copies) {
      std::shuffle(one.begin(), one.end(), rng);
      p.insert(p.end(), one.begin(), one.end());
    }
  }
  return p;
}

template <class Map>
void insert(benchmark::State& state) {
  using key = typename Map::key_type;
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& k = keys<key>(n);
  const auto& order = permutations(n);
  std::size_t next = 0;
  for (auto _ : state) {
    Map m;
    for (std::size_t i = 0; i < n; ++i) m.emplace(k[order[next + i]], 1);
    next = next + 2 * n <= order.size() ? next + n : 0;
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

template <class Map>
void find(benchmark::State& state) {
  using key = typename Map::key_type;
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto& k = keys<key>(n);
  const auto& order = permutations(n);
  Map m;
  for (const key& x : k) m.emplace(x, 1);
  std::size_t next = 0;
  for (auto _ : state) {
    int found = 0;
    for (std::size_t i = 0; i < n; ++i) found += m.find(k[order[next + i]])->second;
    next = next + 2 * n <= order.size() ? next + n : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

using zqtc_u64 = zqtc::map<std::uint64_t, int>;
using std_u64_baseline = std::map<std::uint64_t, int>;
using zqtc_text = zqtc::map<std::string, int>;
using std_text_baseline = std::map<std::string, int>;

BENCHMARK_TEMPLATE(insert, zqtc_u64)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(insert, std_u64_baseline)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(find, zqtc_u64)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(find, std_u64_baseline)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(insert, zqtc_text)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(insert, std_text_baseline)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(find, zqtc_text)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(find, std_text_baseline)->Arg(1000)->Arg(100000);

}  // namespace
