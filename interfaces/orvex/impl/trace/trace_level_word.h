// TraceLevelWord: the client trace's one 32-bit word of eight 4-bit levels,
// one per trace category, and the names the settings banner and the trace
// options give to categories and levels.
//
// A category is named at a call site by the bit shift of its level in the
// word (TRACE_SHIFT_...). A level is 0 (off) to 15 (everything); a category
// is traced at level L when its 4-bit field is at least L, and the word 0
// traces nothing at all. Levels combine by a bitwise or of each level
// shifted into its category. Everything here is constexpr or a lookup of a
// constant text: any thread may use it.
#pragma once

#include <cstdint>

namespace ORVEX {

using TraceLevelWord = std::uint32_t;

// The bit shift of each category's level.
inline constexpr std::uint32_t TRACE_SHIFT_METHOD = 0;  // enter, return and exit lines
inline constexpr std::uint32_t TRACE_SHIFT_DEBUG = 4;
inline constexpr std::uint32_t TRACE_SHIFT_PACKET = 8;
inline constexpr std::uint32_t TRACE_SHIFT_SQL = 12;
inline constexpr std::uint32_t TRACE_SHIFT_APPLICATION = 16;
inline constexpr std::uint32_t TRACE_SHIFT_API = 20;
inline constexpr std::uint32_t TRACE_SHIFT_DISTRIBUTION = 24;
inline constexpr std::uint32_t TRACE_SHIFT_CSE = 28;  // client-side encryption

// The named levels; 5 to 14 have no name.
inline constexpr std::uint32_t TRACE_LEVEL_NONE = 0;
inline constexpr std::uint32_t TRACE_LEVEL_FATAL = 1;
inline constexpr std::uint32_t TRACE_LEVEL_ERROR = 2;
inline constexpr std::uint32_t TRACE_LEVEL_WARNING = 3;
inline constexpr std::uint32_t TRACE_LEVEL_INFO = 4;
inline constexpr std::uint32_t TRACE_LEVEL_DEBUG = 15;

// The one table of the level names, for naming a level and for finding the
// level of a name.
struct TraceLevelName {
  std::uint32_t level;
  const char* name;
};
inline constexpr TraceLevelName TRACE_LEVEL_NAMES[] = {
    {TRACE_LEVEL_NONE, "NONE"},       {TRACE_LEVEL_FATAL, "FATAL"}, {TRACE_LEVEL_ERROR, "ERROR"},
    {TRACE_LEVEL_WARNING, "WARNING"}, {TRACE_LEVEL_INFO, "INFO"},   {TRACE_LEVEL_DEBUG, "DEBUG"},
};

// The level of the category at `shift`.
constexpr std::uint32_t traceLevelOf(TraceLevelWord word, std::uint32_t shift) noexcept {
  return (word >> shift) & 15u;
}

// `level` (its low 4 bits) placed into the category at `shift`.
constexpr TraceLevelWord traceLevelBits(std::uint32_t shift, std::uint32_t level) noexcept {
  return (level & 15u) << shift;
}

// `word` with the category at `shift` set to `level` (its low 4 bits).
constexpr TraceLevelWord withTraceLevel(TraceLevelWord word, std::uint32_t shift,
                                        std::uint32_t level) noexcept {
  return (word & ~traceLevelBits(shift, 15u)) | traceLevelBits(shift, level);
}

// The category's name in the settings banner: "Debug Trace" (method calls,
// DEBUG, APPLICATION), "Packet Trace", "SQL Trace", "API Trace",
// "Distribution Trace", "CSE Trace"; null for a shift that names no
// category.
const char* traceCategoryName(std::uint32_t shift) noexcept;

// The level's name in TRACE_LEVEL_NAMES, "NONE" for every level without a
// name.
const char* traceLevelName(std::uint32_t level) noexcept;

}  // namespace ORVEX
