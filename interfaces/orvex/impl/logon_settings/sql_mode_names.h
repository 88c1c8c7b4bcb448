// The names of the connection's SQL modes, as the connect property SQLMODE
// spells them and the trace prints them. (The distribution modes are
// named by PropertyNames::distributionScopeName.)
#pragma once

#include <cstdint>

namespace ORVEX {

// "INTERNAL" (2), "ANSI" (3), "DB2" (4), "ORACLE" (5), "TESSANCORVID" (6);
// the empty name for every other value.
const char* sqlModeName(std::int32_t mode) noexcept;

}  // namespace ORVEX
