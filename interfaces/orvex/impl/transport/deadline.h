// Network::Deadline: a time budget in milliseconds from a start, on the
// monotonic clock, so that setting the system time never stretches or cuts
// a wait; and Network::Stopwatch, the microseconds a stream call took.
//
// A budget of -1 is none: such a deadline never passes and has no remaining
// time (-1). A deadline passes at the start plus the budget, exactly then
// included. Values only; any thread may use its own.
#pragma once

#include <cstdint>

namespace Network {

// Milliseconds on the monotonic clock.
std::int64_t monotonicMillis() noexcept;
// Microseconds on the monotonic clock.
std::int64_t monotonicMicros() noexcept;

class Deadline {
 public:
  // From now, `budgetMs` milliseconds (-1: none).
  // The start is now rounded up to the next millisecond, so that the
  // budget never ends before its full time has gone by. Without a budget
  // the clock is not read: such a deadline never asks for the time.
  explicit Deadline(std::int64_t budgetMs) noexcept
      : start_(budgetMs >= 0 ? (monotonicMicros() + 999) / 1000 : 0), budget_(budgetMs) {}

  bool hasBudget() const noexcept { return budget_ >= 0; }
  std::int64_t budget() const noexcept { return budget_; }
  bool passed() const noexcept { return hasBudget() && monotonicMillis() >= start_ + budget_; }
  // The milliseconds left: -1 without a budget, 0 once passed.
  std::int64_t remaining() const noexcept;
  // remaining() as a stream time-out: -1 without a budget, else the time
  // left clipped to the int32 range (0 once passed).
  std::int32_t streamTimeout() const noexcept;

 private:
  std::int64_t start_;
  std::int64_t budget_;
};

class Stopwatch {
 public:
  Stopwatch() noexcept : start_(monotonicMicros()) {}
  std::int64_t elapsedMicros() const noexcept {
    const std::int64_t now = monotonicMicros();
    return now >= start_ ? now - start_ : 0;
  }

 private:
  std::int64_t start_;
};

}  // namespace Network
