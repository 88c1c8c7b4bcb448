#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX {

const char* traceCategoryName(std::uint32_t shift) noexcept {
  switch (shift) {
    case TRACE_SHIFT_METHOD:
    case TRACE_SHIFT_DEBUG:
    case TRACE_SHIFT_APPLICATION:
      return "Debug Trace";
    case TRACE_SHIFT_PACKET:
      return "Packet Trace";
    case TRACE_SHIFT_SQL:
      return "SQL Trace";
    case TRACE_SHIFT_API:
      return "API Trace";
    case TRACE_SHIFT_DISTRIBUTION:
      return "Distribution Trace";
    case TRACE_SHIFT_CSE:
      return "CSE Trace";
    default:
      return nullptr;
  }
}

const char* traceLevelName(std::uint32_t level) noexcept {
  for (const TraceLevelName& entry : TRACE_LEVEL_NAMES) {
    if (entry.level == level) return entry.name;
  }
  return "NONE";
}

}  // namespace ORVEX
