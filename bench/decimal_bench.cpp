// DECIMAL(18,4) values through the library beside the standard library
// doing the same work on the same values in the same run: 1,000,000 values
// a round (coefficients of up to 18 digits, either sign, scale 4), reported
// in ns per value.
//
//   DECIMAL into ASCII text        the dispatcher's DECIMAL converter (the
//                                  column's scale 4), beside std::to_chars of
//                                  the 64-bit coefficient with the point put
//                                  in front of its last four digits
//   ASCII text into DECIMAL        the library's decimal literal parser,
//                                  beside std::from_chars of the same digits
//   ASCII text into a FIXED8       the fixed-point translator of scale 4
//   parameter                      (its in-place scanner and the field),
//                                  beside the same std::from_chars
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/testing/parameter_writing.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/translators/fixed/fixed_type_translator.h"
#include "interfaces/orvex/sql_type.h"

namespace {

using namespace ORVEX;
using namespace ORVEX::Conversion;

constexpr std::size_t VALUES = 1000000;
constexpr std::size_t SLOT = 24;  // bytes of one text: sign, 18 digits, point

void perValue(benchmark::State& state) {
  state.counters["ns_per_value"] = benchmark::Counter(
      static_cast<double>(VALUES),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class Decimal18_4 final : public ValueMetaData {
 public:
  Decimal18_4() noexcept {
    typeCode_ = 5;
    precision_ = 18;
    scale_ = 4;
  }
};

// The values: coefficients of 1 to 18 digits, either sign, exponent -4;
// their texts ("-12345.6789", "0.0042") and the digits of each text
// without the point, as std::from_chars reads them.
struct Values {
  std::vector<Decimal128> decimals;
  std::vector<std::int64_t> coefficients;
  std::vector<char> texts;  // SLOT bytes each, zero-terminated
  std::vector<std::int64_t> lengths;
  std::vector<char> digits;  // SLOT bytes each
  std::vector<std::uint8_t> digitLengths;
};

// The text of a signed coefficient at scale 4 through std::to_chars.
std::size_t scaledToChars(std::int64_t c, char* text) {
  char* p = text;
  std::uint64_t m = static_cast<std::uint64_t>(c);
  if (c < 0) {
    *p++ = '-';
    m = ~m + 1;
  }
  char digits[24];
  const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + 24, m).ptr - digits);
  if (n <= 4) {
    *p++ = '0';
    *p++ = '.';
    for (std::size_t i = n; i < 4; ++i) *p++ = '0';
    std::memcpy(p, digits, n);
    p += n;
  } else {
    std::memcpy(p, digits, n - 4);
    p += n - 4;
    *p++ = '.';
    std::memcpy(p, digits + n - 4, 4);
    p += 4;
  }
  return static_cast<std::size_t>(p - text);
}

const Values& values() {
  static const Values v = [] {
    std::mt19937_64 random(18);
    Values out;
    out.texts.resize(VALUES * SLOT);
    out.digits.resize(VALUES * SLOT);
    for (std::size_t i = 0; i < VALUES; ++i) {
      const int n = 1 + static_cast<int>(random() % 18);
      std::uint64_t limit = 1;
      for (int k = 0; k < n; ++k) limit *= 10;
      auto c = static_cast<std::int64_t>(random() % limit);
      if ((random() & 1) != 0) c = -c;
      out.coefficients.push_back(c);
      out.decimals.push_back(Decimal128::make(c < 0, 0,
                                              c < 0 ? ~static_cast<std::uint64_t>(c) + 1
                                                    : static_cast<std::uint64_t>(c),
                                              -4));
      char* text = out.texts.data() + i * SLOT;
      const std::size_t length = scaledToChars(c, text);
      text[length] = 0;
      out.lengths.push_back(static_cast<std::int64_t>(length));
      char* d = out.digits.data() + i * SLOT;
      std::size_t k = 0;
      for (std::size_t j = 0; j < length; ++j) {
        if (text[j] != '.') d[k++] = text[j];
      }
      out.digitLengths.push_back(static_cast<std::uint8_t>(k));
    }
    return out;
  }();
  return v;
}

void DecimalIntoText(benchmark::State& state) {
  const Values& v = values();
  const Decimal18_4 column;
  char text[32];
  std::int64_t indicator = 0;
  ConversionOptions options;
  options.typeCode = ORVEX_SQLTYPE_DECIMAL;
  options.hostType = ORVEX_HOSTTYPE_ASCII;
  options.hasLengthHeader = false;
  options.terminate = true;
  options.valueMetaData = &column;
  for (auto _ : state) {
    for (const Decimal128& d : v.decimals) {
      HostVariable host{text, sizeof text, &indicator};
      convertDatabaseToHostValue(ORVEX_SQLTYPE_DECIMAL,
                                 {reinterpret_cast<const std::uint8_t*>(&d), 16},
                                 ORVEX_HOSTTYPE_ASCII, host, options);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}

void DecimalScaledToChars_baseline(benchmark::State& state) {
  const Values& v = values();
  char text[32];
  for (auto _ : state) {
    for (const std::int64_t c : v.coefficients) {
      text[scaledToChars(c, text)] = 0;
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}

void TextIntoDecimal(benchmark::State& state) {
  const Values& v = values();
  Decimal128 d{};
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      Decimal128::fromString(d, v.texts.data() + i * SLOT);
      benchmark::DoNotOptimize(d);
    }
  }
  perValue(state);
}

void DigitsFromChars_baseline(benchmark::State& state) {
  const Values& v = values();
  std::int64_t x = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const char* digits = v.digits.data() + i * SLOT;
      std::from_chars(digits, digits + v.digitLengths[i], x);
      benchmark::DoNotOptimize(x);
    }
  }
  perValue(state);
}

void TextIntoFixed8Parameter(benchmark::State& state) {
  const Values& v = values();
  ORVEX::testing::BenchSurroundings surroundings;
  ParameterMetaData m;
  m.typeCode = ORVEX_SQLTYPE_FIXED8;
  m.length = 18;
  m.fraction = 4;
  Fixed8Translator translator(1, m, surroundings.item, '.');
  Parameter binding;
  binding.hostType = ORVEX_HOSTTYPE_ASCII;
  binding.data = const_cast<char*>(v.texts.data());
  binding.lengthIndicator = const_cast<std::int64_t*>(v.lengths.data());
  binding.bufferLength = SLOT;
  ORVEX::testing::writeParameterRows(state, translator, surroundings.item, binding, VALUES,
                                     VALUES * 9);
  perValue(state);
}

BENCHMARK(DecimalIntoText)->Unit(benchmark::kMillisecond);
BENCHMARK(DecimalScaledToChars_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(TextIntoDecimal)->Unit(benchmark::kMillisecond);
BENCHMARK(DigitsFromChars_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(TextIntoFixed8Parameter)->Unit(benchmark::kMillisecond);

}  // namespace
