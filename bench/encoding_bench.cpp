// Conversion of UTF-8 text into UCS-2 and into CESU-8, beside a plain
// memcpy of the same source bytes in the same run. Three texts of 64 KiB:
// ASCII only (SQL), ASCII-heavy (SQL with an accented letter now and then)
// and mixed (Latin, CJK and supplementary characters). Throughput counts
// source bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/text/unicode_conversion.h"

namespace {

constexpr std::size_t TEXT_BYTES = 1 << 16;

enum TextKind : std::int64_t { ASCII_ONLY = 0, ASCII_HEAVY = 1, MIXED = 2 };

// Characters (as UTF-8) a text of each kind is drawn from.
std::string makeText(TextKind kind) {
  static const char* const sql[] = {"SELECT ", "NAME",    ", ", "AMOUNT", " FROM ",
                                    "ORDERS",  " WHERE ", "ID", " = ",    "42",
                                    " AND ",   "'x'",     "\n"};
  static const char* const accented[] = {"\xC3\xA9", "\xC3\xBC", "\xC3\x9F"};
  static const char* const mixed[] = {
      "a", "\xC3\xA9", "\xD0\x96", "\xE4\xB8\xAD", "\xE6\x96\x87", "\xF0\x9F\x98\x80", " "};
  std::mt19937 rng(11);
  std::string text;
  while (text.size() < TEXT_BYTES) {
    if (kind == MIXED) {
      text += mixed[rng() % 7];
    } else if (kind == ASCII_HEAVY && rng() % 64 == 0) {
      text += accented[rng() % 3];
    } else {
      text += sql[rng() % 13];
    }
  }
  // End on a whole character.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
    text.pop_back();
  }
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

const std::string& text(std::int64_t kind) {
  static const std::string texts[] = {makeText(ASCII_ONLY), makeText(ASCII_HEAVY), makeText(MIXED)};
  return texts[kind];
}

void convert(benchmark::State& state, std::int32_t target) {
  const std::string& source = text(state.range(0));
  std::vector<std::uint8_t> out(4 * source.size() + 4);
  for (auto _ : state) {
    std::size_t written = 0;
    const auto result = support::UC::convertString(target, out.data(), out.size(), &written, false,
                                                   4, source.data(), source.size(), nullptr);
    if (result != support::UC::CONVERT_SUCCESS) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void UTF8ToUCS2(benchmark::State& state) { convert(state, 3); }
void UTF8ToCESU8(benchmark::State& state) { convert(state, 5); }

// The baseline: the same source bytes copied with memcpy.
void MemcpyBaseline(benchmark::State& state) {
  const std::string& source = text(state.range(0));
  std::vector<std::uint8_t> out(4 * source.size() + 4);
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), source.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void texts(benchmark::internal::Benchmark* b) {
  b->ArgName("text");  // 0 ASCII only, 1 ASCII-heavy, 2 mixed
  for (std::int64_t kind : {ASCII_ONLY, ASCII_HEAVY, MIXED}) b->Arg(kind);
}

BENCHMARK(MemcpyBaseline)->Apply(texts);
BENCHMARK(UTF8ToUCS2)->Apply(texts);
BENCHMARK(UTF8ToCESU8)->Apply(texts);

}  // namespace
