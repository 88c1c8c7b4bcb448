// The template library's string streams beside the standard library's in the
// same run: building a text from short pieces and taking it out, putting
// single characters, and reading it back line by line. Each benchmark is a
// template run once per stream family; the std rows are the baseline.
// (Number insertion and extraction are measured in number_bench.cpp.)
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "zqt/base/sstream.h"

namespace {

struct zqtc_streams {
  using output = zqtc_adp::stringstream;
  using text = zqtc::string;
  static void write(output& out, const char* p, std::size_t n) {
    out.write(p, static_cast<zqtc::streamsize>(n));
  }
  static std::size_t size_of(const text& t) { return t.size(); }
  static bool next_line(output& in, text& line) {
    return static_cast<bool>(zqtc::getline(in, line, '\n'));
  }
};

struct std_streams {
  using output = std::stringstream;
  using text = std::string;
  static void write(output& out, const char* p, std::size_t n) {
    out.write(p, static_cast<std::streamsize>(n));
  }
  static std::size_t size_of(const text& t) { return t.size(); }
  static bool next_line(output& in, text& line) {
    return static_cast<bool>(std::getline(in, line, '\n'));
  }
};

// A text of n characters from pieces of 16 characters inserted as
// zero-terminated texts, then taken out.
template <class F>
void insert_pieces(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  static const char piece[] = "0123456789abcde";
  for (auto _ : state) {
    typename F::output out;
    for (std::size_t done = 0; done < n; done += 15) out << piece;
    const typename F::text text = out.str();
    benchmark::DoNotOptimize(F::size_of(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// A text of n characters put one by one.
template <class F>
void put_characters(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    typename F::output out;
    for (std::size_t i = 0; i < n; ++i) out.put(static_cast<char>('a' + i % 26));
    const typename F::text text = out.str();
    benchmark::DoNotOptimize(F::size_of(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// n lines of 40 characters written and read back with getline.
template <class F>
void read_lines(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  static const char line[] = "the quick brown fox jumps over the dog.\n";
  for (auto _ : state) {
    typename F::output s;
    for (std::size_t i = 0; i < n; ++i) F::write(s, line, 40);
    typename F::text got;
    std::size_t total = 0;
    while (F::next_line(s, got)) total += F::size_of(got);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * 40));
}

BENCHMARK_TEMPLATE(insert_pieces, zqtc_streams)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK_TEMPLATE(insert_pieces, std_streams)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK_TEMPLATE(put_characters, zqtc_streams)->Arg(4096)->Arg(1 << 20);
BENCHMARK_TEMPLATE(put_characters, std_streams)->Arg(4096)->Arg(1 << 20);
BENCHMARK_TEMPLATE(read_lines, zqtc_streams)->Arg(1000);
BENCHMARK_TEMPLATE(read_lines, std_streams)->Arg(1000);

}  // namespace
