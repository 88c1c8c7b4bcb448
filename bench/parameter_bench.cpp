// Bound parameters written into a parameters part by the translators,
// beside a memcpy of the same value bytes in the same run: 1,000,000 short
// values a round (1 to 20 bytes), reported in ns per value.
//
//   VARCHAR from ASCII host text     through StringTranslator
//   VARCHAR from UTF-8 host text     (accented letters: converted)
//   VARBINARY from BINARY host data  through BinaryTranslator
//   memcpy of the value bytes        the baseline
//
// And the column of an array execution: 1,000,000 rows of one parameter
// written row after row by its column writer, as the prepared statement
// writes them, beside a memcpy of the same host values, 4 bytes at a time.
//
//   INT from INT4 host values            through IntTranslator
//   the same, as runs of rows            a statement of one parameter
//   VARCHAR from ASCII and UTF-8 text    through StringTranslator (7-bit)
//   memcpy of the INT4 values            the baseline of the INT column
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/testing/int4_values.h"
#include "bench/testing/parameter_writing.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/translators/binary/binary_translator.h"
#include "interfaces/orvex/impl/translators/column_writer.h"
#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"
#include "interfaces/orvex/sql_type.h"

namespace {

using namespace ORVEX;
using namespace ORVEX::Conversion;

constexpr std::size_t PARAMETERS = 1000000;
static_assert(testing::INT4_VALUES == PARAMETERS);
constexpr std::int64_t SLOT = 24;  // bytes of one bound value

void perParameter(benchmark::State& state) {
  state.counters["ns_per_value"] = benchmark::Counter(
      static_cast<double>(PARAMETERS),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Column-wise bound values: SLOT bytes each, lengths in the indicators.
struct BoundValues {
  std::vector<std::uint8_t> data;
  std::vector<std::int64_t> indicators;
  std::size_t bytes = 0;
};

BoundValues makeBoundValues(bool accented) {
  std::mt19937 random(accented ? 2 : 1);
  BoundValues v;
  v.data.resize(PARAMETERS * SLOT);
  v.indicators.resize(PARAMETERS);
  for (std::size_t i = 0; i < PARAMETERS; ++i) {
    std::uint8_t* p = v.data.data() + i * SLOT;
    std::size_t n = 1 + random() % 20;
    for (std::size_t k = 0; k < n; ++k) {
      if (accented && k + 1 < n && random() % 4 == 0) {
        p[k++] = 0xC3;  // U+00E9
        p[k] = 0xA9;
      } else {
        p[k] = static_cast<std::uint8_t>('a' + random() % 26);
      }
    }
    v.indicators[i] = static_cast<std::int64_t>(n);
    v.bytes += n;
  }
  return v;
}

const BoundValues& values(bool accented) {
  static const BoundValues plain = makeBoundValues(false);
  static const BoundValues utf8 = makeBoundValues(true);
  return accented ? utf8 : plain;
}

void writeParameters(benchmark::State& state, Translator& translator, const TranslatorItem& item,
                     std::int32_t hostType, const BoundValues& v) {
  Parameter binding;
  binding.hostType = hostType;
  binding.data = const_cast<std::uint8_t*>(v.data.data());
  binding.lengthIndicator = const_cast<std::int64_t*>(v.indicators.data());
  binding.bufferLength = SLOT;
  testing::writeParameterRows(state, translator, item, binding, PARAMETERS,
                              PARAMETERS * (SLOT + 6));
  perParameter(state);
}

using Surroundings = testing::BenchSurroundings;

ParameterMetaData parameterColumn(std::uint8_t typeCode) {
  ParameterMetaData m;
  m.typeCode = typeCode;
  m.length = 20;
  return m;
}

void BM_Parameters_VarcharFromAscii(benchmark::State& state) {
  Surroundings s;
  StringTranslator t(1, parameterColumn(ORVEX_SQLTYPE_VARCHAR1), s.item, false, false, false);
  writeParameters(state, t, s.item, ORVEX_HOSTTYPE_ASCII, values(false));
}
BENCHMARK(BM_Parameters_VarcharFromAscii)->Unit(benchmark::kMillisecond);

void BM_Parameters_VarcharFromUtf8(benchmark::State& state) {
  Surroundings s;
  StringTranslator t(1, parameterColumn(ORVEX_SQLTYPE_NVARCHAR), s.item, false, false, false);
  writeParameters(state, t, s.item, ORVEX_HOSTTYPE_UTF8, values(true));
}
BENCHMARK(BM_Parameters_VarcharFromUtf8)->Unit(benchmark::kMillisecond);

void BM_Parameters_VarbinaryFromBinary(benchmark::State& state) {
  Surroundings s;
  BinaryTranslator t(1, parameterColumn(ORVEX_SQLTYPE_VARBINARY), s.item);
  writeParameters(state, t, s.item, ORVEX_HOSTTYPE_BINARY, values(false));
}
BENCHMARK(BM_Parameters_VarbinaryFromBinary)->Unit(benchmark::kMillisecond);

// The baseline: the same value bytes copied one value at a time.
void BM_Parameters_MemcpyOfTheValues(benchmark::State& state) {
  const BoundValues& v = values(false);
  std::vector<std::uint8_t> out(v.bytes);
  for (auto _ : state) {
    std::uint8_t* at = out.data();
    for (std::size_t row = 0; row < PARAMETERS; ++row) {
      const auto n = static_cast<std::size_t>(v.indicators[row]);
      std::memcpy(at, v.data.data() + row * SLOT, n);
      at += n;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perParameter(state);
}
BENCHMARK(BM_Parameters_MemcpyOfTheValues)->Unit(benchmark::kMillisecond);

// ---- The column of an array execution ----

// Rows 0 to PARAMETERS - 1 of `binding` through its column writer in every
// iteration, one row of the part each, into a part with room for them all.
void writeColumn(benchmark::State& state, Translator& translator, const TranslatorItem& item,
                 const Parameter& binding, std::size_t room) {
  namespace P = Communication::Protocol;
  std::vector<std::uint8_t> bytes(P::PartHeader::SIZE + room, 0);
  P::Part(bytes.data(), bytes.data() + bytes.size()).setBufferSize(static_cast<std::int32_t>(room));
  ColumnWriter writer(translator, binding, 0);
  for (auto _ : state) {
    ParametersPart part(P::Part(bytes.data(), bytes.data() + bytes.size()));
    for (std::size_t row = 0; row < PARAMETERS; ++row) {
      if (writer.write(part, item, static_cast<std::int64_t>(row)) != ORVEX_OK) {
        state.SkipWithError("a value was refused");
        return;
      }
    }
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  perParameter(state);
}

void BM_Parameters_IntColumnFromInt4(benchmark::State& state) {
  Surroundings s;
  IntTranslator t(1, parameterColumn(ORVEX_SQLTYPE_INT), s.item);
  Parameter binding;
  binding.hostType = ORVEX_HOSTTYPE_INT4;
  binding.data = const_cast<std::int32_t*>(testing::int4Values().data());
  writeColumn(state, t, s.item, binding, PARAMETERS * 5);
}
BENCHMARK(BM_Parameters_IntColumnFromInt4)->Unit(benchmark::kMillisecond);

// The same rows as runs: the column of a statement of one parameter, whose
// rows the prepared statement writes as one run while they fit the part.
void BM_Parameters_IntColumnFromInt4AsRuns(benchmark::State& state) {
  namespace P = Communication::Protocol;
  Surroundings s;
  IntTranslator t(1, parameterColumn(ORVEX_SQLTYPE_INT), s.item);
  Parameter binding;
  binding.hostType = ORVEX_HOSTTYPE_INT4;
  binding.data = const_cast<std::int32_t*>(testing::int4Values().data());
  const std::size_t room = PARAMETERS * 5;
  std::vector<std::uint8_t> bytes(P::PartHeader::SIZE + room, 0);
  P::Part(bytes.data(), bytes.data() + bytes.size()).setBufferSize(static_cast<std::int32_t>(room));
  ColumnWriter writer(t, binding, 0);
  for (auto _ : state) {
    ParametersPart part(P::Part(bytes.data(), bytes.data() + bytes.size()));
    std::uint64_t row = 0;
    while (row < PARAMETERS) {
      row += writer.writeRun(part, static_cast<std::int64_t>(row), PARAMETERS - row);
      if (row < PARAMETERS) {
        if (writer.write(part, s.item, static_cast<std::int64_t>(row)) != ORVEX_OK) {
          state.SkipWithError("a value was refused");
          return;
        }
        ++row;
      }
    }
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  perParameter(state);
}
BENCHMARK(BM_Parameters_IntColumnFromInt4AsRuns)->Unit(benchmark::kMillisecond);

void textColumn(benchmark::State& state, std::uint8_t typeCode, std::int32_t hostType) {
  Surroundings s;
  StringTranslator t(1, parameterColumn(typeCode), s.item, false, false, false);
  const BoundValues& v = values(false);
  Parameter binding;
  binding.hostType = hostType;
  binding.data = const_cast<std::uint8_t*>(v.data.data());
  binding.lengthIndicator = const_cast<std::int64_t*>(v.indicators.data());
  binding.bufferLength = SLOT;
  writeColumn(state, t, s.item, binding, PARAMETERS * (SLOT + 6));
}

void BM_Parameters_VarcharColumnFromAscii(benchmark::State& state) {
  textColumn(state, ORVEX_SQLTYPE_VARCHAR1, ORVEX_HOSTTYPE_ASCII);
}
BENCHMARK(BM_Parameters_VarcharColumnFromAscii)->Unit(benchmark::kMillisecond);

void BM_Parameters_VarcharColumnFromUtf8(benchmark::State& state) {
  textColumn(state, ORVEX_SQLTYPE_NVARCHAR, ORVEX_HOSTTYPE_UTF8);
}
BENCHMARK(BM_Parameters_VarcharColumnFromUtf8)->Unit(benchmark::kMillisecond);

// The baseline of the INT column: the same values copied one at a time.
void BM_Parameters_MemcpyOfTheInt4Values(benchmark::State& state) {
  testing::copyInt4Values(state);
  perParameter(state);
}
BENCHMARK(BM_Parameters_MemcpyOfTheInt4Values)->Unit(benchmark::kMillisecond);

}  // namespace
