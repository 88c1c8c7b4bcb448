// Throughput of the checksums, each beside its baseline in the same run:
// CRC-32 against zlib's crc32, and the CRC-32C processor path against the
// table path over the same words. Buffers of 4 KiB and 1 MiB.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/cpu.h"
#include "zqt/base/checksum.h"

namespace {

// 1 MiB of random 64-bit words, so that the byte and the word functions see
// the same memory.
const std::uint64_t* random_words() {
  static const std::vector<std::uint64_t> words = [] {
    std::vector<std::uint64_t> w((std::size_t{1} << 20) / 8);
    std::mt19937_64 rng(42);
    for (auto& x : w) x = rng();
    return w;
  }();
  return words.data();
}

// One checksum over the first n bytes of the random words, continuing from c.
using Checksum = std::uint32_t (*)(std::uint32_t c, std::size_t n);

std::uint32_t zqtc_crc32(std::uint32_t c, std::size_t n) {
  return zqtc::crc32(c, random_words(), n);
}

std::uint32_t zlib_crc32(std::uint32_t c, std::size_t n) {
  return static_cast<std::uint32_t>(
      crc32(c, reinterpret_cast<const Bytef*>(random_words()), static_cast<uInt>(n)));
}

std::uint32_t crc32c_bytes(std::uint32_t c, std::size_t n) {
  return zqtc::crc32c(c, random_words(), n);
}

std::uint32_t crc32c_table_words(std::uint32_t c, std::size_t n) {
  return zqtc::crc32c_words64(c, random_words(), n / 8);
}

std::uint32_t crc32c_instruction_words(std::uint32_t c, std::size_t n) {
  return zqtc::impl::crc32c_range64_instruction(c, random_words(), random_words() + n / 8);
}

void throughput(benchmark::State& state, Checksum checksum, bool needs_instruction) {
  if (needs_instruction && !platform::has_crc32c_instruction()) {
    state.SkipWithError("no CRC-32C instruction");
    return;
  }
  const auto n = static_cast<std::size_t>(state.range(0));
  std::uint32_t c = 0;
  for (auto _ : state) {
    c = checksum(c, n);
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK_CAPTURE(throughput, Crc32, zqtc_crc32, false)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(throughput, Crc32_zlib_baseline, zlib_crc32, false)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(throughput, Crc32c_bytes_table, crc32c_bytes, false)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(throughput, Crc32c_words_table_baseline, crc32c_table_words, false)
    ->Arg(4096)
    ->Arg(1 << 20);
BENCHMARK_CAPTURE(throughput, Crc32c_words_instruction, crc32c_instruction_words, true)
    ->Arg(4096)
    ->Arg(1 << 20);

}  // namespace
