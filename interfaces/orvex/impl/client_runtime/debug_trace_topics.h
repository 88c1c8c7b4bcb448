// DebugTraceTopics: the basis trace topics of the crypto, authentication
// and outside-library code follow the DEBUG level of the client trace:
// when that level goes from 0 to any other value they trace everything
// (level DebugFull), when it goes back to 0 nothing (level None).
//
// The topics are set once per change, not at every application of the
// settings: a level that something else gave a topic in the meantime stays
// until DEBUG changes again. At construction DEBUG counts as off, the state
// in which the topics start.
//
// Thread safety: follow may be called from any thread; the calls are
// serialised, and each reads the level word in force under that
// serialisation, so that the topics end in the state of the last change.
#pragma once

#include <mutex>

#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX {

class TraceSettingsControl;

class DebugTraceTopics {
 public:
  // What sets the topics: on (DebugFull) or off (None).
  using Setter = void (*)(bool on) noexcept;

  // Follows the level word of `control`, which outlives it, and sets the
  // topics through `setter` (the default: the crypto library's topics).
  explicit DebugTraceTopics(const TraceSettingsControl& control, Setter setter = nullptr) noexcept;
  DebugTraceTopics(const DebugTraceTopics&) = delete;
  DebugTraceTopics& operator=(const DebugTraceTopics&) = delete;

  // Sets the topics when DEBUG is on now and was off at the last change,
  // or the other way round. True when it set them.
  bool follow() noexcept;

 private:
  const TraceSettingsControl& control_;
  Setter setter_;
  std::mutex mutex_;
  bool on_ = false;  // DEBUG as the topics were last set for
};

}  // namespace ORVEX
