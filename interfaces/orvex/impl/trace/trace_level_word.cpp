#include "interfaces/orvex/impl/trace/trace_level_word.h"

#include <cstring>

#include "basisclient/text.h"

namespace ORVEX {

namespace {

struct LevelName {
  std::uint32_t level;
  const char* name;
};

constexpr LevelName kLevelNames[] = {
    {TRACE_LEVEL_NONE, "NONE"},       {TRACE_LEVEL_FATAL, "FATAL"}, {TRACE_LEVEL_ERROR, "ERROR"},
    {TRACE_LEVEL_WARNING, "WARNING"}, {TRACE_LEVEL_INFO, "INFO"},   {TRACE_LEVEL_DEBUG, "DEBUG"},
};

}  // namespace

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
  for (const LevelName& entry : kLevelNames) {
    if (entry.level == level) return entry.name;
  }
  return "NONE";
}

bool findTraceLevel(const char* name, std::size_t length, std::uint32_t* level) noexcept {
  for (const LevelName& entry : kLevelNames) {
    if (std::strlen(entry.name) == length && Basis::strncasecmp(name, entry.name, length) == 0) {
      *level = entry.level;
      return true;
    }
  }
  return false;
}

}  // namespace ORVEX
