// The DECFLOAT host values of the decimal and fixed-point translators: a
// decimal64 (8 bytes) or decimal128 (16 bytes), DECFLOAT(IBM) in densely
// packed decimal, DECFLOAT(INTEL) in binary integer decimal, little-endian,
// as the same number in the Decimal128 form (infinities and NaNs kept).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion {

// False, `out` untouched, for a length other than 8 and 16.
bool decFloatHostValue(std::int32_t hostType, const void* data, std::int64_t length,
                       Decimal128& out) noexcept;

}  // namespace ORVEX::Conversion
