// The rules by which a double becomes a FLOAT host value. The converters do
// not share one rule: each family narrows as its own converter does, and
// each rule has its own function named for the family it serves, so that
// no converter narrows by another family's rule.
//
// clang-format off
// | rule                      | overflow                     | tiny nonzero magnitudes         |
// |---------------------------|------------------------------|---------------------------------|
// | narrowParsedTextToFloat   | above 3.4028234663852886e38  | rounded to the nearest float    |
// | (character columns)       |                              | (0 or a subnormal), no report   |
// | narrowDoubleColumnToFloat | above 3.4028234663852886e38  | below 1.1754943508222875e-38:   |
// | (REAL and DOUBLE columns) |                              | 0.0 with ORVEX_DATA_TRUNC       |
// | narrowScaledToFloat       | 3.4028234663852886e38 and    | 1.1754943508222875e-38 and      |
// | (FIXED and DECIMAL        | more                         | less: overflow too              |
// | columns)                  |                              |                                 |
// clang-format on
//
// Everything else is rounded to the nearest float, ties to even.
#pragma once

#include "interfaces/orvex/retcode.h"

namespace ORVEX::Conversion {

inline constexpr double LARGEST_FLOAT = 3.4028234663852886e38;
inline constexpr double SMALLEST_NORMAL_FLOAT = 1.1754943508222875e-38;

// False (out untouched) for a magnitude above LARGEST_FLOAT.
bool narrowParsedTextToFloat(double value, float& out) noexcept;

// ORVEX_OVERFLOW (out untouched) above LARGEST_FLOAT; ORVEX_DATA_TRUNC with
// 0.0 for a nonzero magnitude below SMALLEST_NORMAL_FLOAT; else ORVEX_OK
// (NaN included).
ORVEX_Retcode narrowDoubleColumnToFloat(double value, float& out) noexcept;

// ORVEX_OVERFLOW (out untouched) at LARGEST_FLOAT and above, and for a
// nonzero magnitude at SMALLEST_NORMAL_FLOAT and below; else ORVEX_OK.
ORVEX_Retcode narrowScaledToFloat(double value, float& out) noexcept;

}  // namespace ORVEX::Conversion
