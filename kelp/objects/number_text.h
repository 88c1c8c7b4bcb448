// Numbers that the repository sends as JSON strings, read as the C
// library's atoi reads them: leading blanks, an optional sign, decimal
// digits up to the first other byte; no digits give 0. A value beyond the
// 32-bit range gives the nearest 32-bit value (never a wrapped one).
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace objects {

std::int32_t numberOfText(const zqtc::string& theText) noexcept;

}  // namespace objects
