// The names of the site types of a system replication landscape, as the
// connection's trace prints them.
#pragma once

#include <cstdint>

namespace ORVEX {

// 0 "[NO SITE]", 1 "PRIMARY", 2 "SECONDARY", 3 "TERTIARY", any other value
// "[UNKNOWN]". The text is a constant.
const char* siteTypeName(std::int32_t siteType) noexcept;

}  // namespace ORVEX
