// ORVEX::ConnectBudget: the time one connect call may take, measured in
// milliseconds of the runtime's clock (ClientRuntime::currentTimeMillis).
// The connect loop owns it and starts it again for every node; the physical
// connection checks it before each open and logon.
//
//   length     now                      remaining()
//   0          any                      -1 (no limit)
//   L > 0      before start + L         start + L - now (at most INT32_MAX)
//   L > 0      at or after start + L    0 (used up)
#pragma once

#include <cstdint>

namespace ORVEX {

struct ConnectBudget {
  std::int64_t startMs = 0;
  std::int64_t lengthMs = 0;  // 0: unlimited

  // What the runtime's time-outs are given: -1, 0 or the milliseconds left.
  std::int32_t remaining(std::int64_t nowMs) const noexcept;
  // True when the budget has a length and its end has passed.
  bool isUsedUp(std::int64_t nowMs) const noexcept {
    return lengthMs != 0 && remaining(nowMs) == 0;
  }
};

}  // namespace ORVEX
