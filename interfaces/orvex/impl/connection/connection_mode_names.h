// The names of the connection's distribution and SQL modes, as the
// connect properties DISTRIBUTION and SQLMODE spell them and the trace
// prints them, and the reading of a DISTRIBUTION text.
#pragma once

#include <cstdint>

namespace ORVEX {

class EncodedString;

// "OFF" (0 and every unknown value), "CONNECTION" (1), "STATEMENT" (2),
// "ALL" (3).
const char* distributionModeName(std::int32_t mode) noexcept;

// 2 for "statement" or "statement_only", 1 for "connection", 3 for "all"
// (letters in any case, any encoding), 0 for every other text and for null.
std::int32_t distributionModeOf(const EncodedString* text) noexcept;

// "INTERNAL" (2), "ANSI" (3), "DB2" (4), "ORACLE" (5), "TESSANCORVID" (6);
// the empty name for every other value.
const char* sqlModeName(std::int32_t mode) noexcept;

}  // namespace ORVEX
