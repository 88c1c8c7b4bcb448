// The client trace, measured beside its baselines in the same run.
//
// Switched off: an operation that opens a method trace scope, writes a
// detail line through it and traces its return value, while the level word
// is 0 (every trace switch off), beside the same operation without any
// trace. The scope must cost no more than its one switch test: the goal
// is at most 1.1 times the untraced operation. Two operations: a small one
// (a sum of 16 numbers, a few nanoseconds) and a connect-property lookup.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace {

// ---- The trace switched off ----

// A runtime whose level word is 0: it hands out no settings and has no
// writer. The scope never gets as far as asking it while the switches are
// off.
class SilentRuntime : public ORVEX::TraceRuntime {
 public:
  zqtc::allocator& getAllocator() noexcept override {
    return zqtc::allocator::get_malloc_allocator();
  }
  void lock() noexcept override {}
  void unlock() noexcept override {}
  const ORVEX::TraceSettings* traceMethodEnter() noexcept override { return nullptr; }
  ORVEX::TraceContext* getTraceWriter() noexcept override { return nullptr; }
  ORVEX::TraceLevelWord getTraceFlags() const noexcept override { return 0; }
  bool hasExternalTraceWriter() const noexcept override { return false; }
  void writeExternalTrace(const char*, std::uint64_t) noexcept override {}
  ORVEX::TraceThreadStreamMap* getTraceStreamMap() noexcept override { return nullptr; }
  bool isTracedThroughEnvironment() const noexcept override { return false; }
};

struct Numbers {
  std::int32_t values[16];
};

[[gnu::noinline]] std::int32_t sumUntraced(ORVEX::TraceRuntime* /*runtime*/, const Numbers& n) {
  std::int32_t sum = 0;
  for (const std::int32_t v : n.values) sum += v;
  return sum;
}

[[gnu::noinline]] std::int32_t sumTraced(ORVEX::TraceRuntime* runtime, const Numbers& n) {
  ORVEX_METHOD_TRACE(trace, runtime, "Bench::sum");
  std::int32_t sum = 0;
  for (const std::int32_t v : n.values) sum += v;
  if (zqtc::ostream* out = trace.stream(ORVEX::TRACE_SHIFT_DEBUG, 15))
    *out << "sum=" << sum << '\n';
  return trace.returns(sum);
}

[[gnu::noinline]] bool lookupUntraced(ORVEX::TraceRuntime* /*runtime*/,
                                      const ORVEX::ConnectProperties& properties) {
  return ORVEX::PropertyReaders::readBoolean(properties, ORVEX::ConnectProperty::ENCRYPT);
}

[[gnu::noinline]] bool lookupTraced(ORVEX::TraceRuntime* runtime,
                                    const ORVEX::ConnectProperties& properties) {
  ORVEX_METHOD_TRACE(trace, runtime, "Bench::lookup");
  const bool value =
      ORVEX::PropertyReaders::readBoolean(properties, ORVEX::ConnectProperty::ENCRYPT);
  if (zqtc::ostream* out = trace.stream(ORVEX::TRACE_SHIFT_DEBUG, 15)) {
    *out << "ENCRYPT=" << (value ? "1" : "0") << '\n';
  }
  return trace.returns(value);
}

template <std::int32_t (*Sum)(ORVEX::TraceRuntime*, const Numbers&)>
void sumCall(benchmark::State& state) {
  ORVEX::TraceSwitches::recompute(0, false);
  SilentRuntime runtime;
  Numbers numbers{};
  for (std::int32_t i = 0; i < 16; ++i) numbers.values[i] = i * 3 + 1;
  for (auto _ : state) {
    ORVEX::TraceRuntime* r = &runtime;
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(Sum(r, numbers));
  }
}

template <bool (*Lookup)(ORVEX::TraceRuntime*, const ORVEX::ConnectProperties&)>
void lookupCall(benchmark::State& state) {
  ORVEX::TraceSwitches::recompute(0, false);
  SilentRuntime runtime;
  ORVEX::ConnectProperties properties(zqtc::allocator::get_malloc_allocator());
  for (const char* key :
       {"HOST", "USER", "CURRENTSCHEMA", "ENCRYPT", "PACKETSIZE", "DATABASENAME"}) {
    properties.setProperty(key, "TRUE");
  }
  for (auto _ : state) {
    ORVEX::TraceRuntime* r = &runtime;
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(Lookup(r, properties));
  }
}

BENCHMARK_TEMPLATE(sumCall, &sumUntraced)->Name("TraceOff_sum_untraced_baseline");
BENCHMARK_TEMPLATE(sumCall, &sumTraced)->Name("TraceOff_sum_traced");
BENCHMARK_TEMPLATE(lookupCall, &lookupUntraced)->Name("TraceOff_property_untraced_baseline");
BENCHMARK_TEMPLATE(lookupCall, &lookupTraced)->Name("TraceOff_property_traced");

}  // namespace
