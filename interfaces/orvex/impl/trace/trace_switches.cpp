// The process-wide trace switches and their derivation from the level word.
#include "interfaces/orvex/impl/trace/trace_switches.h"

namespace ORVEX::TraceSwitches {

namespace internal {
std::atomic<bool> switches[COUNT] = {};
}

void compute(TraceLevelWord word, bool externalWriter, bool (&out)[COUNT]) noexcept {
  const std::uint32_t sql = traceLevelOf(word, TRACE_SHIFT_SQL);
  const std::uint32_t distribution = traceLevelOf(word, TRACE_SHIFT_DISTRIBUTION);
  const std::uint32_t debug = traceLevelOf(word, TRACE_SHIFT_DEBUG);
  const std::uint32_t packet = traceLevelOf(word, TRACE_SHIFT_PACKET);
  const std::uint32_t api = traceLevelOf(word, TRACE_SHIFT_API);
  out[SQL_1] = sql >= 1;
  out[SQL_2] = sql >= 2;
  out[SQL_3] = sql >= 3;
  out[SQL_4] = sql >= 4;
  out[SQL_15] = sql == 15;
  out[DISTRIBUTION_1] = distribution >= 1;
  out[DISTRIBUTION_2_OR_EXTERNAL] = distribution >= 2 || externalWriter;
  out[DISTRIBUTION_3] = distribution >= 3;
  out[DISTRIBUTION_4] = distribution >= 4;
  out[DISTRIBUTION_15] = distribution == 15;
  out[DEBUG_15] = debug == 15;
  out[PACKET_15] = packet == 15;
  out[API_15] = api == 15;
  out[METHOD_4] = traceLevelOf(word, TRACE_SHIFT_METHOD) >= 4;
  out[APPLICATION_4] = traceLevelOf(word, TRACE_SHIFT_APPLICATION) >= 4;
  out[SQL_ANY] = sql >= 1;
  out[DEBUG_ANY] = debug >= 1;
  out[PACKET_ANY] = packet >= 1;
  out[API_ANY] = api >= 1;
  out[DISTRIBUTION_ANY] = distribution >= 1;
  out[CSE_ANY] = traceLevelOf(word, TRACE_SHIFT_CSE) >= 1;
  out[ANY] = word != 0;
}

void recompute(TraceLevelWord word, bool externalWriter) noexcept {
  bool values[COUNT];
  compute(word, externalWriter, values);
  for (std::uint32_t i = 0; i < COUNT; ++i) {
    internal::switches[i].store(values[i], std::memory_order_relaxed);
  }
}

}  // namespace ORVEX::TraceSwitches
