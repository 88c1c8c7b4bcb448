// TIMESTAMP values through the library beside the C library's formatting
// and scanning of the same fields, in the same run: 1,000,000 values a
// round (random instants of years 1900-2100 with nanoseconds), reported in
// ns per value.
//
//   TIMESTAMP column value into ASCII text   the output conversion dispatcher
//   snprintf of the same seven fields        its baseline
//   ASCII text into a TIMESTAMP parameter    TimestampTranslator, field written
//   sscanf of the same texts                 its baseline
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/translators/datetime/date_time_translator.h"
#include "interfaces/orvex/sql_type.h"

namespace {

using namespace ORVEX;
using namespace ORVEX::Conversion;

constexpr std::size_t TIMESTAMPS = 1000000;
constexpr std::size_t TEXT_SLOT = 64;

void perTimestamp(benchmark::State& state) {
  state.counters["ns_per_value"] = benchmark::Counter(
      static_cast<double>(TIMESTAMPS),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Timestamps {
  std::vector<OdbcTimestamp> fields;
  std::vector<std::uint8_t> wire;  // 8 bytes a value
  std::vector<char> texts;         // TEXT_SLOT bytes a value, zero-terminated
  std::vector<std::int64_t> lengths;
};

const Timestamps& timestamps() {
  static const Timestamps t = [] {
    Timestamps v;
    std::mt19937 random(7);
    v.wire.resize(TIMESTAMPS * 8);
    v.texts.resize(TIMESTAMPS * TEXT_SLOT);
    for (std::size_t i = 0; i < TIMESTAMPS; ++i) {
      const OdbcTimestamp f{static_cast<std::int16_t>(1900 + random() % 201),
                            static_cast<std::uint16_t>(1 + random() % 12),
                            static_cast<std::uint16_t>(1 + random() % 28),
                            static_cast<std::uint16_t>(random() % 24),
                            static_cast<std::uint16_t>(random() % 60),
                            static_cast<std::uint16_t>(random() % 60),
                            static_cast<std::uint32_t>(random() % 1000) * 1000000};
      v.fields.push_back(f);
      std::uint8_t* w = v.wire.data() + i * 8;
      const auto year = static_cast<std::uint16_t>(f.year);
      const auto ms = static_cast<std::uint16_t>(f.second * 1000 + f.fraction / 1000000);
      const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(year),
                                     static_cast<std::uint8_t>((year >> 8) | 0x80),
                                     static_cast<std::uint8_t>(f.month - 1),
                                     static_cast<std::uint8_t>(f.day),
                                     static_cast<std::uint8_t>(f.hour | 0x80),
                                     static_cast<std::uint8_t>(f.minute),
                                     static_cast<std::uint8_t>(ms),
                                     static_cast<std::uint8_t>(ms >> 8)};
      std::memcpy(w, bytes, 8);
      char* text = v.texts.data() + i * TEXT_SLOT;
      const int n = std::snprintf(text, TEXT_SLOT, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.9u",
                                  int{f.year}, int{f.month}, int{f.day}, int{f.hour},
                                  int{f.minute}, int{f.second}, unsigned{f.fraction});
      v.lengths.push_back(n);
    }
    return v;
  }();
  return t;
}

void BM_Timestamp_IntoTextThroughTheDispatcher(benchmark::State& state) {
  const Timestamps& t = timestamps();
  std::vector<char> out(TIMESTAMPS * TEXT_SLOT);
  ConversionOptions options;
  options.terminate = true;
  options.typeCode = ORVEX_SQLTYPE_TIMESTAMP;
  options.hostType = ORVEX_HOSTTYPE_ASCII;
  for (auto _ : state) {
    for (std::size_t i = 0; i < TIMESTAMPS; ++i) {
      std::int64_t indicator = 0;
      HostVariable host{out.data() + i * TEXT_SLOT, TEXT_SLOT, &indicator};
      const DatabaseValue value{t.wire.data() + i * 8, 8};
      convertDatabaseToHostValue(ORVEX_SQLTYPE_TIMESTAMP, value, ORVEX_HOSTTYPE_ASCII, host,
                                 options);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perTimestamp(state);
}
BENCHMARK(BM_Timestamp_IntoTextThroughTheDispatcher)->Unit(benchmark::kMillisecond);

void BM_Timestamp_IntoTextSnprintf_baseline(benchmark::State& state) {
  const Timestamps& t = timestamps();
  std::vector<char> out(TIMESTAMPS * TEXT_SLOT);
  for (auto _ : state) {
    for (std::size_t i = 0; i < TIMESTAMPS; ++i) {
      const OdbcTimestamp& f = t.fields[i];
      std::snprintf(out.data() + i * TEXT_SLOT, TEXT_SLOT, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.9u",
                    int{f.year}, int{f.month}, int{f.day}, int{f.hour}, int{f.minute},
                    int{f.second}, unsigned{f.fraction});
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perTimestamp(state);
}
BENCHMARK(BM_Timestamp_IntoTextSnprintf_baseline)->Unit(benchmark::kMillisecond);

class BenchItem : public ConnectionItem {
 public:
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
};

void BM_Timestamp_FromTextThroughTheTranslator(benchmark::State& state) {
  const Timestamps& t = timestamps();
  BenchItem connection;
  ConnectionSettings settings;
  Error error{zqtc::allocator::get_default()};
  const TranslatorItem item{connection, error, zqtc::allocator::get_default(), settings};
  ParameterMetaData metadata;
  metadata.typeCode = ORVEX_SQLTYPE_TIMESTAMP;
  TimestampTranslator translator(1, metadata, item);
  std::vector<std::uint8_t> area(Communication::Protocol::PartHeader::SIZE + TIMESTAMPS * 9, 0);
  Communication::Protocol::Part p(area.data(), area.data() + area.size());
  p.setBufferSize(static_cast<std::int32_t>(area.size() - Communication::Protocol::PartHeader::SIZE));
  Parameter binding;
  binding.hostType = ORVEX_HOSTTYPE_ASCII;
  binding.data = const_cast<char*>(t.texts.data());
  binding.lengthIndicator = const_cast<std::int64_t*>(t.lengths.data());
  binding.bufferLength = TEXT_SLOT;
  for (auto _ : state) {
    ParametersPart part(Communication::Protocol::Part(area.data(), area.data() + area.size()));
    for (std::size_t i = 0; i < TIMESTAMPS; ++i) {
      if (translator.translateInput(part, binding, item, static_cast<std::int64_t>(i), 0) !=
          ORVEX_OK) {
        state.SkipWithError("a value was refused");
        return;
      }
    }
    benchmark::DoNotOptimize(area.data());
    benchmark::ClobberMemory();
  }
  perTimestamp(state);
}
BENCHMARK(BM_Timestamp_FromTextThroughTheTranslator)->Unit(benchmark::kMillisecond);

void BM_Timestamp_FromTextSscanf_baseline(benchmark::State& state) {
  const Timestamps& t = timestamps();
  std::vector<OdbcTimestamp> out(TIMESTAMPS);
  for (auto _ : state) {
    for (std::size_t i = 0; i < TIMESTAMPS; ++i) {
      int y = 0;
      unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0, f = 0;
      std::sscanf(t.texts.data() + i * TEXT_SLOT, "%d-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi,
                  &s, &f);
      out[i] = OdbcTimestamp{static_cast<std::int16_t>(y), static_cast<std::uint16_t>(mo),
                             static_cast<std::uint16_t>(d),  static_cast<std::uint16_t>(h),
                             static_cast<std::uint16_t>(mi), static_cast<std::uint16_t>(s), f};
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perTimestamp(state);
}
BENCHMARK(BM_Timestamp_FromTextSscanf_baseline)->Unit(benchmark::kMillisecond);

}  // namespace
