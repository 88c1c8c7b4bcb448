// TraceStopCounter: stop on error, the one place where traced errors are
// counted towards it. The settings' stopOnError, stopCode and stopCount
// (the flags item "e", trace_flags.h) say that the trace is switched off
// once the error code stopCode has been traced stopCount times; a count
// below 1 stops at the first occurrence, as 1 does.
//
// The settings control holds the client runtime's counter
// (TraceSettingsControl::countTraceStopError); runtime doubles in tests
// hold one of their own. count may be called from any thread at any time
// without a lock, even while the rule changes: it meets the old rule or the
// new one whole, never the new count beside the old code. Changes of the
// rule (configure) are serialised by the caller.
#pragma once

#include <atomic>
#include <cstdint>

namespace ORVEX {

struct TraceSettings;

class TraceStopCounter {
 public:
  // Takes over the stop rule of `settings` (off unless stopOnError). With
  // `restart` the occurrences counted so far are forgotten first.
  void configure(const TraceSettings& settings, bool restart) noexcept;

  // Counts one traced error of `code`: false unless stop on error is on and
  // `code` is the stop code; otherwise true once the occurrences counted
  // since the last restart reach the configured number (and at every later
  // one).
  bool count(std::int32_t code) noexcept;

 private:
  // The stop code in the high half, the count (at least 1) in the low half;
  // 0 while stop on error is off.
  std::atomic<std::uint64_t> rule_{0};
  std::atomic<std::int32_t> occurrences_{0};
};

}  // namespace ORVEX
