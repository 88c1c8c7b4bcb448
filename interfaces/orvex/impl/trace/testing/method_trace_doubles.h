// Test doubles of the method trace: a runtime whose level word a test sets
// (the trace switches follow it), and a trace context that collects every
// line of every thread in one string.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

// One string stream for every category; remembers the category masks asked
// for.
class StringTraceContext : public TraceContext {
 public:
  TraceRuntime* getRuntime() const noexcept override { return runtime; }
  zqtc::ostream* getStream() noexcept override { return &captured.out(); }
  zqtc::ostream* getStream(TraceLevelWord categoryMask) noexcept override {
    masks.push_back(categoryMask);
    return &captured.out();
  }
  std::string text() { return captured.text(); }

  TraceRuntime* runtime = nullptr;
  CapturedStream captured;
  std::vector<TraceLevelWord> masks;
};

class FakeTraceRuntime : public TraceRuntime {
 public:
  explicit FakeTraceRuntime(TraceContext* writer = nullptr) noexcept : writer_(writer) {}
  ~FakeTraceRuntime() override { TraceSwitches::recompute(0, false); }

  // Sets the level word and recomputes the switches from it.
  void setLevelWord(TraceLevelWord word) noexcept {
    word_.store(word);
    TraceSwitches::recompute(word, false);
  }
  void setWriter(TraceContext* writer) noexcept { writer_ = writer; }
  void setStreamMap(TraceThreadStreamMap* map) noexcept { map_ = map; }

  zqtc::allocator& getAllocator() noexcept override {
    return zqtc::allocator::get_malloc_allocator();
  }
  void lock() noexcept override { mutex_.lock(); }
  void unlock() noexcept override { mutex_.unlock(); }
  const TraceSettings* traceMethodEnter() noexcept override {
    thread_local TraceSettings copy;
    const TraceLevelWord word = word_.load();
    if (word == 0) return nullptr;
    copy.levelWord = word;
    return &copy;
  }
  TraceContext* getTraceWriter() noexcept override { return writer_; }
  TraceLevelWord getTraceFlags() const noexcept override { return word_.load(); }
  bool hasExternalTraceWriter() const noexcept override { return false; }
  void writeExternalTrace(const char*, std::uint64_t) noexcept override {}
  TraceThreadStreamMap* getTraceStreamMap() noexcept override { return map_; }
  bool isTracedThroughEnvironment() const noexcept override { return false; }

 private:
  std::atomic<TraceLevelWord> word_{0};
  TraceContext* writer_;
  TraceThreadStreamMap* map_ = nullptr;
  std::recursive_mutex mutex_;
};

}  // namespace ORVEX::testing
