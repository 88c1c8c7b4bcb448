// Test helper: collects the basis trace while it lives. It installs a trace
// output handler that keeps every entry (topic name, level, text without
// its final line feed; an entry flushed at a line feed while still open,
// such as the Enter line of a traced scope, counts as one entry up to
// there), sets the level of TRACE_CRYPTO, and restores handler and level
// when it ends. Entries of any thread are collected.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "basisclient/diagnose/trace_output.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Crypto::testing {

struct TraceEntry {
  std::string topic;
  std::int32_t level;
  std::string text;
};

class TraceCapture {
 public:
  // Traces TRACE_CRYPTO at `level` (and nothing else changes).
  explicit TraceCapture(std::int8_t level = Diagnose::TraceTopic::DebugFull)
      : handler_(zqtc::new_object<Handler>(zqtc::allocator::get_default(),
                                           zqtc::allocator::get_default())) {
    handler_->add_ref();  // the installation holds one, this capture another
    previous_ = Diagnose::setTraceOutputHandler(Diagnose::TraceOutputHandlerRef::adopt(handler_));
    previousLevel_ = TRACE_CRYPTO.setLevel(level);
  }
  ~TraceCapture() {
    TRACE_CRYPTO.setLevel(previousLevel_);
    Diagnose::TraceOutputHandlerRef mine = Diagnose::takeTraceOutputHandler();
    if (previous_) Diagnose::setTraceOutputHandler(std::move(previous_));
    handler_->release();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // The entries so far.
  std::vector<TraceEntry> entries() const {
    std::lock_guard<std::mutex> hold(handler_->mutex);
    return handler_->entries;
  }
  // The texts of the entries at `level` (any level: -100).
  std::vector<std::string> texts(std::int32_t level = -100) const {
    std::vector<std::string> result;
    for (const TraceEntry& e : entries()) {
      if (level == -100 || e.level == level) result.push_back(e.text);
    }
    return result;
  }
  // Whether some entry at `level` contains `part`.
  bool contains(std::int32_t level, const std::string& part) const {
    const std::vector<std::string> all = texts(level);
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  void clear() {
    std::lock_guard<std::mutex> hold(handler_->mutex);
    handler_->entries.clear();
  }

 private:
  class Handler final : public Diagnose::TraceBaseOutputHandler,
                        public Diagnose::TraceOutputHandler {
   public:
    using TraceBaseOutputHandler::TraceBaseOutputHandler;
    bool write(Diagnose::TraceStream& stream, std::int32_t level, const char* text) override {
      std::lock_guard<std::mutex> hold(mutex);
      std::string& open = pending[&stream];
      open += text;
      if (!open.empty() && open.back() == '\n') {
        open.pop_back();
        const char* name = stream.getTopic().getName();
        entries.push_back({name != nullptr ? name : "", level, open});
        pending.erase(&stream);
      }
      return true;
    }
    mutable std::mutex mutex;
    std::vector<TraceEntry> entries;
    std::map<const Diagnose::TraceStream*, std::string> pending;  // entries still open
  };

  Handler* handler_;  // one reference held
  Diagnose::TraceOutputHandlerRef previous_;
  std::int8_t previousLevel_;
};

}  // namespace Crypto::testing
