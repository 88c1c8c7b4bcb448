// Test helpers of the basis trace: an output handler that records every
// piece it is given, installed for a scope, and a topic level set for a
// scope.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "basisclient/diagnose/trace_output.h"
#include "basisclient/diagnose/trace_stream.h"
#include "zqt/base/allocator.h"

namespace Diagnose::testing {

// One piece as the handler saw it.
struct TracePiece {
  std::string topic;
  std::int32_t level;
  std::string baseName;
  std::int32_t line;
  std::uint64_t timeStamp;
  std::string text;
};

class RecordingHandler : public TraceBaseOutputHandler, public TraceOutputHandler {
 public:
  explicit RecordingHandler(zqtc::allocator& a) noexcept : TraceBaseOutputHandler(a) {}

  bool write(TraceStream& stream, std::int32_t level, const char* text) override {
    const std::lock_guard<std::mutex> hold(mutex_);
    const char* topic = stream.getTopic().getName();
    pieces_.push_back({topic != nullptr ? topic : "", level, stream.getBaseName(), stream.getLine(),
                       stream.getTimeStamp(), text});
    return accept_;
  }
  void onInstall() override { ++installs_; }

  std::vector<TracePiece> pieces() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return pieces_;
  }
  // The texts of all pieces, joined.
  std::string text() const {
    std::string all;
    for (const TracePiece& p : pieces()) all += p.text;
    return all;
  }
  void clear() {
    const std::lock_guard<std::mutex> hold(mutex_);
    pieces_.clear();
  }
  void setAccept(bool accept) noexcept { accept_ = accept; }
  int installs() const noexcept { return installs_; }

 private:
  mutable std::mutex mutex_;
  std::vector<TracePiece> pieces_;
  bool accept_ = true;
  int installs_ = 0;
};

// A new recording handler (one reference, owned by the caller).
inline TraceOutputHandlerRef makeRecordingHandler() {
  zqtc::allocator& a = zqtc::allocator::get_default();
  return TraceOutputHandlerRef::adopt(zqtc::new_object<RecordingHandler>(a, a));
}

// Installs a recording handler for its lifetime; puts the previous handler
// back afterwards.
class ScopedRecordingHandler {
 public:
  ScopedRecordingHandler() {
    TraceOutputHandlerRef handler = makeRecordingHandler();
    recorder_ = static_cast<RecordingHandler*>(handler.get());
    recorder_->add_ref();  // kept for reading after removal
    previous_ = setTraceOutputHandler(std::move(handler));
  }
  ~ScopedRecordingHandler() {
    TraceOutputHandlerRef mine = takeTraceOutputHandler();
    if (previous_) setTraceOutputHandler(std::move(previous_));
    recorder_->release();
  }
  ScopedRecordingHandler(const ScopedRecordingHandler&) = delete;
  ScopedRecordingHandler& operator=(const ScopedRecordingHandler&) = delete;

  RecordingHandler& operator*() const noexcept { return *recorder_; }
  RecordingHandler* operator->() const noexcept { return recorder_; }

 private:
  RecordingHandler* recorder_;
  TraceOutputHandlerRef previous_;
};

// Sets a topic's level for its lifetime.
class ScopedTopicLevel {
 public:
  ScopedTopicLevel(TraceTopic& topic, std::int8_t level) noexcept
      : topic_(topic), previous_(topic.setLevel(level)) {}
  ~ScopedTopicLevel() { topic_.setLevel(previous_); }
  ScopedTopicLevel(const ScopedTopicLevel&) = delete;
  ScopedTopicLevel& operator=(const ScopedTopicLevel&) = delete;

 private:
  TraceTopic& topic_;
  std::int8_t previous_;
};

}  // namespace Diagnose::testing
