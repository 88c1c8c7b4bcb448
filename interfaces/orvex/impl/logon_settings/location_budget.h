// The time one candidate location of a connect may take, from the connect
// budget and the per-location time-out (all milliseconds, 0 meaning none):
//
//   total T   remaining R = start + T - now   node N   location budget
//   0         -                               N        N (0: none)
//   > 0       <= 0                            any      used up (runtime error 52)
//   > 0       > 0                             0        R
//   > 0       > 0                             > 0      min(R, N)
//
// N is NODECONNECTTIMEOUT as the property checks leave it (COMMUNICATIONTIMEOUT
// replaces it when that is smaller or N is 0).
#pragma once

#include <cstdint>

namespace ORVEX {

// The location budget of the table; false when the connect budget is used
// up (`length` then unchanged).
bool locationBudget(std::int64_t total, std::int64_t start, std::int64_t now, std::int64_t node,
                    std::int64_t& length) noexcept;

}  // namespace ORVEX
