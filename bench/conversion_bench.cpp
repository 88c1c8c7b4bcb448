// Output conversion of fetched column values into host variables, through
// the dispatcher, beside the standard library doing the same work on the
// same values in the same run: 1,000,000 values a round, reported in ns per
// value.
//
//   INT into INT4, BIGINT into INT8      beside memcpy of the values
//   INT, BIGINT into ASCII text          beside std::to_chars
//   DECIMAL into a packed DECIMAL(20,4)  through the packed field writer
//                                        the DECIMAL converter calls (and
//                                        through the digits, the other
//                                        converters' writer), beside
//                                        std::to_chars of the coefficient
//   short VARCHAR into ASCII, UTF8, UCS2 beside memcpy of the bytes
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/sql_type.h"

namespace {

using namespace ORVEX;
using namespace ORVEX::Conversion;

constexpr std::size_t VALUES = 1000000;

void perValue(benchmark::State& state) {
  state.counters["ns_per_value"] = benchmark::Counter(
      static_cast<double>(VALUES),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Integer column values in their wire form, one after another: the flag
// byte and `Size` little-endian bytes; numbers of every length and sign.
template <std::size_t Size>
const std::vector<std::uint8_t>& integerRows() {
  static const std::vector<std::uint8_t> rows = [] {
    std::mt19937_64 random(Size);
    std::vector<std::uint8_t> out;
    out.reserve(VALUES * (Size + 1));
    for (std::size_t i = 0; i < VALUES; ++i) {
      const auto bits = static_cast<int>(random() % (8 * Size));
      auto v = static_cast<std::int64_t>(random() >> (64 - bits - 1) >> 1);
      if ((random() & 1) != 0) v = -v;
      out.push_back(1);
      for (std::size_t b = 0; b < Size; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    }
    return out;
  }();
  return rows;
}

template <std::size_t Size>
std::int64_t valueAt(const std::vector<std::uint8_t>& rows, std::size_t i) {
  std::int64_t v = 0;
  std::memcpy(&v, rows.data() + i * (Size + 1) + 1, Size);
  if (Size < 8 && (rows[i * (Size + 1) + Size] & 0x80) != 0) v |= -(std::int64_t{1} << (8 * Size));
  return v;
}

template <std::int32_t TypeCode, std::size_t Size, std::int32_t HostType>
void IntegerIntoHost(benchmark::State& state) {
  const std::vector<std::uint8_t>& rows = integerRows<Size>();
  std::vector<std::uint8_t> out(VALUES * Size);
  std::int64_t indicator = 0;
  ConversionOptions options;
  options.typeCode = TypeCode;
  options.hostType = HostType;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      HostVariable host{out.data() + i * Size, Size, &indicator};
      convertDatabaseToHostValue(TypeCode, {rows.data() + i * (Size + 1), 0}, HostType, host,
                                 options);
    }
    benchmark::DoNotOptimize(out.data());
  }
  perValue(state);
}

template <std::size_t Size>
void IntegerMemcpy_baseline(benchmark::State& state) {
  const std::vector<std::uint8_t>& rows = integerRows<Size>();
  std::vector<std::uint8_t> out(VALUES * Size);
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      std::memcpy(out.data() + i * Size, rows.data() + i * (Size + 1) + 1, Size);
      benchmark::ClobberMemory();
    }
  }
  perValue(state);
}

template <std::int32_t TypeCode, std::size_t Size>
void IntegerIntoText(benchmark::State& state) {
  const std::vector<std::uint8_t>& rows = integerRows<Size>();
  char text[24];
  std::int64_t indicator = 0;
  ConversionOptions options;
  options.typeCode = TypeCode;
  options.hostType = ORVEX_HOSTTYPE_ASCII;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      HostVariable host{text, sizeof text, &indicator};
      convertDatabaseToHostValue(TypeCode, {rows.data() + i * (Size + 1), 0}, ORVEX_HOSTTYPE_ASCII,
                                 host, options);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}

template <std::size_t Size>
void IntegerToChars_baseline(benchmark::State& state) {
  const std::vector<std::uint8_t>& rows = integerRows<Size>();
  char text[24];
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::int64_t v = valueAt<Size>(rows, i);
      benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v).ptr);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}

// DECIMAL values of up to 15 digits with 0 to 4 fraction digits.
const std::vector<Decimal128>& decimals() {
  static const std::vector<Decimal128> values = [] {
    std::mt19937_64 random(17);
    std::vector<Decimal128> out;
    out.reserve(VALUES);
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::uint64_t coefficient = random() % 1000000000000000ull;
      out.push_back(Decimal128::make((random() & 1) != 0, 0, coefficient,
                                     -static_cast<std::int32_t>(random() % 5)));
    }
    return out;
  }();
  return values;
}

void DecimalIntoPacked_helpers(benchmark::State& state) {
  const std::vector<Decimal128>& values = decimals();
  std::uint8_t packed[11];
  const DecimalHostLength target{20, 4, sizeof packed};
  std::int64_t indicator = 0;
  const ConversionOptions options;
  for (auto _ : state) {
    for (const Decimal128& d : values) {
      HostVariable host{packed, sizeof packed, &indicator};
      writePackedDecimal(d, host, target, options, true);
      benchmark::DoNotOptimize(packed);
    }
  }
  perValue(state);
}

// The same fields through the coefficient's digits (the writer of
// digits that the other converters share).
void DecimalDigitsIntoPacked_helpers(benchmark::State& state) {
  const std::vector<Decimal128>& values = decimals();
  std::uint8_t packed[11];
  const DecimalHostLength target{20, 4, sizeof packed};
  std::int64_t indicator = 0;
  const ConversionOptions options;
  for (auto _ : state) {
    for (const Decimal128& d : values) {
      HostVariable host{packed, sizeof packed, &indicator};
      std::uint8_t digits[Decimal128::MAX_DIGITS];
      const std::size_t n = Decimal128::getDigits(d, digits);
      writePackedDecimal(digits, n, static_cast<std::int64_t>(n) + d.exponent(), d.isNegative(),
                         host, target, options, true);
      benchmark::DoNotOptimize(packed);
    }
  }
  perValue(state);
}

void DecimalCoefficientToChars_baseline(benchmark::State& state) {
  const std::vector<Decimal128>& values = decimals();
  char text[24];
  for (auto _ : state) {
    for (const Decimal128& d : values) {
      benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, d.low).ptr);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}

// Short VARCHAR values (4 to 20 ASCII characters) behind their one-byte
// length headers, one after another; `offsets` tells where each starts.
struct Varchars {
  std::vector<std::uint8_t> rows;
  std::vector<std::size_t> offsets;
};

const Varchars& varchars() {
  static const Varchars values = [] {
    std::mt19937_64 random(23);
    Varchars out;
    for (std::size_t i = 0; i < VALUES; ++i) {
      const auto n = static_cast<std::uint8_t>(4 + random() % 17);
      out.offsets.push_back(out.rows.size());
      out.rows.push_back(n);
      for (std::uint8_t k = 0; k < n; ++k) {
        out.rows.push_back(static_cast<std::uint8_t>('a' + random() % 26));
      }
    }
    return out;
  }();
  return values;
}

template <std::int32_t HostType>
void VarcharIntoText(benchmark::State& state) {
  const Varchars& v = varchars();
  std::uint8_t text[64];
  std::int64_t indicator = 0;
  ConversionOptions options;
  options.typeCode = ORVEX_SQLTYPE_VARCHAR1;
  options.hostType = HostType;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      HostVariable host{text, sizeof text, &indicator};
      convertDatabaseToHostValue(ORVEX_SQLTYPE_VARCHAR1, {v.rows.data() + v.offsets[i], 0},
                                 HostType, host, options);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}

void VarcharMemcpy_baseline(benchmark::State& state) {
  const Varchars& v = varchars();
  std::uint8_t text[64];
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::uint8_t* value = v.rows.data() + v.offsets[i];
      std::memcpy(text, value + 1, value[0]);
      benchmark::DoNotOptimize(text);
    }
  }
  perValue(state);
}

BENCHMARK(IntegerIntoHost<ORVEX_SQLTYPE_INT, 4, ORVEX_HOSTTYPE_INT4>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerMemcpy_baseline<4>)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerIntoHost<ORVEX_SQLTYPE_BIGINT, 8, ORVEX_HOSTTYPE_INT8>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerMemcpy_baseline<8>)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerIntoText<ORVEX_SQLTYPE_INT, 4>)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerToChars_baseline<4>)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerIntoText<ORVEX_SQLTYPE_BIGINT, 8>)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerToChars_baseline<8>)->Unit(benchmark::kMillisecond);
BENCHMARK(DecimalIntoPacked_helpers)->Unit(benchmark::kMillisecond);
BENCHMARK(DecimalDigitsIntoPacked_helpers)->Unit(benchmark::kMillisecond);
BENCHMARK(DecimalCoefficientToChars_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(VarcharIntoText<ORVEX_HOSTTYPE_ASCII>)->Unit(benchmark::kMillisecond);
BENCHMARK(VarcharIntoText<ORVEX_HOSTTYPE_UTF8>)->Unit(benchmark::kMillisecond);
BENCHMARK(VarcharIntoText<ORVEX_HOSTTYPE_UCS2_LE>)->Unit(benchmark::kMillisecond);
BENCHMARK(VarcharMemcpy_baseline)->Unit(benchmark::kMillisecond);

}  // namespace
