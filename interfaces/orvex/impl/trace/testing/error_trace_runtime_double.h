// Test double of the runtime that the error trace drives: a level word the
// test sets (the trace switches follow it), a trace writer that collects
// every line in one string, and the trace stop: every code it is told is
// recorded and counted by the runtime's own counter (TraceStopCounter),
// whose rule the test sets with stopAfter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "interfaces/orvex/impl/trace/trace_stop_counter.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/allocator.h"
#include "zqt/base/sstream.h"
#include "zqt/base/string.h"

namespace ORVEX::testing {

// The trace writer: one stream for every thread and category.
class StringWriter : public TraceContext {
 public:
  explicit StringWriter(TraceRuntime& runtime) : runtime_(runtime) {}
  TraceRuntime* getRuntime() const noexcept override { return &runtime_; }
  zqtc::ostream* getStream() noexcept override { return &out_; }
  zqtc::ostream* getStream(TraceLevelWord) noexcept override { return &out_; }
  std::string text() {
    const zqtc::string s = out_.str();
    return std::string(s.data(), s.size());
  }

 private:
  TraceRuntime& runtime_;
  zqtc::ostringstream out_{zqtc::allocator::get_default()};
};

class FakeErrorTraceRuntime : public ErrorTraceRuntime {
 public:
  zqtc::allocator& getAllocator() noexcept override { return zqtc::allocator::get_default(); }
  void lock() noexcept override {}
  void unlock() noexcept override {}
  const TraceSettings* traceMethodEnter() noexcept override {
    return settings_.levelWord == 0 ? nullptr : &settings_;
  }
  TraceContext* getTraceWriter() noexcept override { return &writer_; }
  TraceLevelWord getTraceFlags() const noexcept override { return settings_.levelWord; }
  bool hasExternalTraceWriter() const noexcept override { return false; }
  void writeExternalTrace(const char*, std::uint64_t) noexcept override {}
  TraceThreadStreamMap* getTraceStreamMap() noexcept override { return nullptr; }
  bool isTracedThroughEnvironment() const noexcept override { return false; }

  bool countTraceStopError(std::int32_t code) noexcept override {
    counted.push_back(code);
    return stop_.count(code);
  }
  void switchTraceOff() noexcept override { ++switchedOff; }

  // Sets the level word and the process-wide switches from it.
  void setTraceFlags(TraceLevelWord word) {
    settings_.levelWord = word;
    TraceSwitches::recompute(word, false);
  }
  std::string trace() { return writer_.text(); }
  // Stop on error at the `count`-th occurrence of `code`, counted from now.
  void stopAfter(std::int32_t code, std::int32_t count) {
    TraceSettings rule;
    rule.stopOnError = true;
    rule.stopCode = code;
    rule.stopCount = count;
    stop_.configure(rule, true);
  }

  std::vector<std::int32_t> counted;
  int switchedOff = 0;

 private:
  TraceSettings settings_;
  TraceStopCounter stop_;
  StringWriter writer_{*this};
};

}  // namespace ORVEX::testing
