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
  switch (level) {
    case TRACE_LEVEL_FATAL:
      return "FATAL";
    case TRACE_LEVEL_ERROR:
      return "ERROR";
    case TRACE_LEVEL_WARNING:
      return "WARNING";
    case TRACE_LEVEL_INFO:
      return "INFO";
    case TRACE_LEVEL_DEBUG:
      return "DEBUG";
    default:
      return "NONE";
  }
}

}  // namespace ORVEX
