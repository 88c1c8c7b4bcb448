// HintRoutingBackoff: how long a connection keeps away from the secondary
// site of a replicated system after hint-routed work there failed.
//
// A failure records the time and sets the waiting interval to the minimum,
// or doubles it up to the maximum; a retry is allowed when no failure is
// recorded or when more than the interval has passed since the last one
// (at exactly the interval it is not). The bounds are the connect
// properties HINTROUTINGBACKOFFMIN (default 5 s) and HINTROUTINGBACKOFFMAX
// (default 300 s); a minimum above the maximum, or either below 5 (a value
// that is no number reads as 0), gives both defaults. Times are wall-clock
// milliseconds from an injectable clock; a clock set backwards makes the
// unsigned elapsed time large and allows the retry at once. No lock: used
// under the connection's locks.
#pragma once

#include <cstdint>

namespace ORVEX {

class ConnectProperties;

class HintRoutingBackoff {
 public:
  // Wall-clock milliseconds since the epoch.
  using Clock = std::uint64_t (*)() noexcept;

  static constexpr std::uint64_t DEFAULT_MINIMUM_SECONDS = 5;
  static constexpr std::uint64_t DEFAULT_MAXIMUM_SECONDS = 300;

  // Bounds from `properties`; `clock` defaults to System::currentTimeMillis.
  explicit HintRoutingBackoff(const ConnectProperties& properties, Clock clock = nullptr) noexcept;

  // Records a failure now.
  void onFailure() noexcept;
  // Whether the secondary site may be tried now.
  bool isRetryAllowed() const noexcept;
  // Forgets all failures; the bounds stay.
  void reset() noexcept;

  std::uint64_t minimumSeconds() const noexcept { return minimum_; }
  std::uint64_t maximumSeconds() const noexcept { return maximum_; }
  // The current interval in seconds; 0 when none.
  std::uint64_t intervalSeconds() const noexcept { return interval_; }

 private:
  Clock clock_;
  std::uint64_t lastFailure_ = 0;  // milliseconds; 0 = none
  std::uint64_t minimum_;
  std::uint64_t maximum_;
  std::uint64_t interval_ = 0;
};

}  // namespace ORVEX
