// TraceSwitches: the 22 process-wide bytes that every trace site tests
// before it builds anything, derived from the level word (and from whether
// an external trace writer is installed).
//
// Rules this file keeps:
// * The switches start all off. The client runtime recomputes all of them
//   at once (recompute) whenever the level word or the external trace
//   writer changes, under its trace mutex.
// * A trace site reads one switch without a lock: one relaxed byte load
//   (isOn), nothing else. A site that sees a change in its middle may lose
//   a line; nothing else depends on it.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX::TraceSwitches {

// The switches, by index, with the condition that sets each.
enum Index : std::uint32_t {
  SQL_1 = 0,                       // SQL level at least 1
  SQL_2 = 1,                       // at least 2: errors in the SQL trace
  SQL_3 = 2,                       // at least 3
  SQL_4 = 3,                       // at least 4: the "::" lines of the SQL trace
  SQL_15 = 4,                      // 15
  DISTRIBUTION_1 = 5,              // DISTRIBUTION level at least 1
  DISTRIBUTION_2_OR_EXTERNAL = 6,  // at least 2, or an external trace writer installed
  DISTRIBUTION_3 = 7,
  DISTRIBUTION_4 = 8,
  DISTRIBUTION_15 = 9,
  DEBUG_15 = 10,  // the trace topic bridge
  PACKET_15 = 11,
  API_15 = 12,
  METHOD_4 = 13,       // every method trace: enter, return value, exit
  APPLICATION_4 = 14,  // exit lines, the parameter binding trace
  SQL_ANY = 15,        // SQL level at least 1
  DEBUG_ANY = 16,
  PACKET_ANY = 17,
  API_ANY = 18,
  DISTRIBUTION_ANY = 19,
  CSE_ANY = 20,  // the CSE trace; unmasks encrypted parameter values
  ANY = 21,      // the level word is not 0
  COUNT = 22,
};

namespace internal {
extern std::atomic<bool> switches[COUNT];
}

// The switch at `index` (below COUNT).
inline bool isOn(Index index) noexcept {
  return internal::switches[index].load(std::memory_order_relaxed);
}

// The switch that gates the method trace of a category: METHOD_4, or
// APPLICATION_4 for the APPLICATION category.
constexpr Index methodSwitchFor(std::uint32_t category) noexcept {
  return category == TRACE_SHIFT_APPLICATION ? APPLICATION_4 : METHOD_4;
}

// The switches `word` and `externalWriter` give, as booleans by index.
void compute(TraceLevelWord word, bool externalWriter, bool (&out)[COUNT]) noexcept;

// Rewrites every switch from `word` and `externalWriter`. The caller
// serialises recomputations.
void recompute(TraceLevelWord word, bool externalWriter) noexcept;

}  // namespace ORVEX::TraceSwitches
