// Numbers through the library beside the standard library doing the same
// work on the same values in the same run: 1,000,000 values a round,
// reported in ns per value.
//
//   DOUBLE column values into ASCII text   beside std::to_chars (shortest)
//   ASCII texts into DOUBLE parameters     beside std::from_chars
//   INT4 host values into INT parameters   beside memcpy of the values
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/testing/int4_values.h"
#include "bench/testing/parameter_writing.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"
#include "interfaces/orvex/sql_type.h"

namespace {

using namespace ORVEX;
using namespace ORVEX::Conversion;

constexpr std::size_t VALUES = 1000000;
static_assert(ORVEX::testing::INT4_VALUES == VALUES);
constexpr std::size_t SLOT = 32;  // bytes of one bound text

void perValue(benchmark::State& state) {
  state.counters["ns_per_value"] = benchmark::Counter(
      static_cast<double>(VALUES),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Doubles of every magnitude the fixed and the exponent forms take.
const std::vector<double>& doubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::vector<double> out(VALUES);
    for (double& x : out) x = mantissa(random) * std::pow(10.0, exponent(random));
    return out;
  }();
  return values;
}

// Their shortest texts, SLOT bytes each, with their lengths.
struct Texts {
  std::vector<char> data;
  std::vector<std::int64_t> lengths;
};
const Texts& texts() {
  static const Texts t = [] {
    Texts out;
    out.data.resize(VALUES * SLOT);
    out.lengths.resize(VALUES);
    for (std::size_t i = 0; i < VALUES; ++i) {
      char* p = out.data.data() + i * SLOT;
      out.lengths[i] = std::to_chars(p, p + SLOT, doubles()[i]).ptr - p;
    }
    return out;
  }();
  return t;
}

void DoubleColumnIntoText(benchmark::State& state) {
  const std::vector<double>& values = doubles();
  char text[64];
  std::int64_t indicator = 0;
  ConversionOptions options;
  options.typeCode = ORVEX_SQLTYPE_DOUBLE;
  options.hostType = ORVEX_HOSTTYPE_ASCII;
  options.hasLengthHeader = false;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      HostVariable host{text, sizeof text, &indicator};
      convertDatabaseToHostValue(ORVEX_SQLTYPE_DOUBLE,
                                 {reinterpret_cast<const std::uint8_t*>(&values[i]), 8},
                                 ORVEX_HOSTTYPE_ASCII, host, options);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}
BENCHMARK(DoubleColumnIntoText)->Unit(benchmark::kMillisecond);

void DoubleToChars_baseline(benchmark::State& state) {
  const std::vector<double>& values = doubles();
  char text[64];
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, values[i]).ptr);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}
BENCHMARK(DoubleToChars_baseline)->Unit(benchmark::kMillisecond);

using Surroundings = ORVEX::testing::BenchSurroundings;

void writeParameters(benchmark::State& state, Translator& translator, const TranslatorItem& item,
                     const Parameter& binding, std::size_t field) {
  ORVEX::testing::writeParameterRows(state, translator, item, binding, VALUES, VALUES * field);
  perValue(state);
}

ParameterMetaData column(std::uint8_t typeCode) {
  ParameterMetaData m;
  m.typeCode = typeCode;
  return m;
}

void TextIntoDoubleParameter(benchmark::State& state) {
  Surroundings s;
  DoubleTranslator t(1, column(ORVEX_SQLTYPE_DOUBLE), s.item);
  const Texts& in = texts();
  Parameter binding;
  binding.hostType = ORVEX_HOSTTYPE_ASCII;
  binding.data = const_cast<char*>(in.data.data());
  binding.lengthIndicator = const_cast<std::int64_t*>(in.lengths.data());
  binding.bufferLength = SLOT;
  writeParameters(state, t, s.item, binding, 9);
}
BENCHMARK(TextIntoDoubleParameter)->Unit(benchmark::kMillisecond);

void DoubleFromChars_baseline(benchmark::State& state) {
  const Texts& in = texts();
  std::vector<double> out(VALUES);
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const char* p = in.data.data() + i * SLOT;
      std::from_chars(p, p + in.lengths[i], out[i]);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perValue(state);
}
BENCHMARK(DoubleFromChars_baseline)->Unit(benchmark::kMillisecond);

void IntegerParameters(benchmark::State& state) {
  Surroundings s;
  IntTranslator t(1, column(ORVEX_SQLTYPE_INT), s.item);
  Parameter binding;
  binding.hostType = ORVEX_HOSTTYPE_INT4;
  binding.data = const_cast<std::int32_t*>(ORVEX::testing::int4Values().data());
  writeParameters(state, t, s.item, binding, 5);
}
BENCHMARK(IntegerParameters)->Unit(benchmark::kMillisecond);

// The baseline: the same values copied one at a time.
void IntegerParametersMemcpy_baseline(benchmark::State& state) {
  ORVEX::testing::copyInt4Values(state);
  perValue(state);
}
BENCHMARK(IntegerParametersMemcpy_baseline)->Unit(benchmark::kMillisecond);

}  // namespace
