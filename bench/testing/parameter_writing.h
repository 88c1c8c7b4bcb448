// Bench support: parameters written through a translator's input
// dispatcher into a parameters part with room for a whole round, on a
// connection item without trace and the default allocator.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::testing {

class BenchItem : public ConnectionItem {
 public:
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
};

struct BenchSurroundings {
  BenchItem connection;
  Conversion::ConnectionSettings settings;
  Error error{zqtc::allocator::get_default()};
  Conversion::TranslatorItem item{connection, error, zqtc::allocator::get_default(), settings};
};

// Rows 0 to `rows` - 1 of `binding` through `translator` in every
// iteration, into a part of `room` bytes (every field must fit); a refused
// value ends the benchmark with an error.
inline void writeParameterRows(benchmark::State& state, Conversion::Translator& translator,
                               const Conversion::TranslatorItem& item,
                               const Conversion::Parameter& binding, std::size_t rows,
                               std::size_t room) {
  namespace P = Communication::Protocol;
  std::vector<std::uint8_t> bytes(P::PartHeader::SIZE + room, 0);
  P::Part(bytes.data(), bytes.data() + bytes.size()).setBufferSize(static_cast<std::int32_t>(room));
  for (auto _ : state) {
    Conversion::ParametersPart part(P::Part(bytes.data(), bytes.data() + bytes.size()));
    for (std::size_t row = 0; row < rows; ++row) {
      if (translator.translateInput(part, binding, item, static_cast<std::int64_t>(row), 0) !=
          ORVEX_OK) {
        state.SkipWithError("a value was refused");
        return;
      }
    }
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace ORVEX::testing
