// zqtc::string beside std::string in the same run: building a text by
// appends, copying short and long texts, and searching. Each benchmark is a
// template run once for each string type; the std_string rows are the
// baseline.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "zqt/base/string.h"

namespace {

// 64 KiB of random lower-case text, the same for both string types.
const std::string& random_text() {
  static const std::string text = [] {
    std::mt19937_64 rng(7);
    std::string t(1 << 16, ' ');
    for (char& c : t) c = static_cast<char>('a' + rng() % 26);
    return t;
  }();
  return text;
}

// A text of n characters by appending pieces of `piece` characters; with
// the third argument 1 the string first reserves room for the whole text,
// so that only the append path is measured and not the growth rule.
template <class S>
void append_pieces(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto piece = static_cast<std::size_t>(state.range(1));
  const bool reserve = state.range(2) != 0;
  const char* source = random_text().data();
  for (auto _ : state) {
    S s;
    if (reserve) s.reserve(n);
    for (std::size_t done = 0; done < n; done += piece) s.append(source + done, piece);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// A text of n characters by push_back.
template <class S>
void push_back_characters(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const char* source = random_text().data();
  for (auto _ : state) {
    S s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(source[i]);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// A copy of an n-character text, made and dropped.
template <class S>
void copy_text(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const S original(random_text().data(), n);
  for (auto _ : state) {
    S copy(original);
    benchmark::DoNotOptimize(copy.data());
  }
}

// The position of an 8-character needle that first occurs near the end of
// an n-character text.
template <class S>
void find_text(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string t = random_text().substr(0, n);
  const std::string needle = "zqzqzqzq";
  t.replace(n - needle.size(), needle.size(), needle);
  const S haystack(t.data(), t.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(haystack.find(needle.data(), 0, needle.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// The position of a character at the end of an n-character text.
template <class S>
void find_character(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string t(n, 'a');
  t.back() = 'b';
  const S haystack(t.data(), t.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(haystack.find('b', 0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

using zqtc_string = zqtc::string;
using std_string = std::string;

BENCHMARK_TEMPLATE(append_pieces, zqtc_string)->ArgsProduct({{4096}, {8, 64}, {0, 1}});
BENCHMARK_TEMPLATE(append_pieces, std_string)->ArgsProduct({{4096}, {8, 64}, {0, 1}});
BENCHMARK_TEMPLATE(push_back_characters, zqtc_string)->Arg(4096);
BENCHMARK_TEMPLATE(push_back_characters, std_string)->Arg(4096);
BENCHMARK_TEMPLATE(copy_text, zqtc_string)->Arg(10)->Arg(30)->Arg(200);
BENCHMARK_TEMPLATE(copy_text, std_string)->Arg(10)->Arg(30)->Arg(200);
BENCHMARK_TEMPLATE(find_text, zqtc_string)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(find_text, std_string)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(find_character, zqtc_string)->Arg(4096);
BENCHMARK_TEMPLATE(find_character, std_string)->Arg(4096);

}  // namespace
