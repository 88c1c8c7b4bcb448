// DECFLOAT host values as the parameter translators read them: 8 bytes a
// decimal64, 16 a decimal128, DECFLOAT(IBM) in the densely packed decimal
// encoding, DECFLOAT(INTEL) in binary integer decimal (native little-endian
// 64-bit words, low word first). A 16-byte Intel value is the Decimal128
// itself; `canonical` reads its non-canonical forms as the standard does
// (a coefficient of 10^34 or more, and the large-coefficient form that is
// no NaN or infinity, are zero), else it is taken as it stands.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion {

// `length` is 8 or 16; false when the decoding refuses the value.
bool readDecFloatHostValue(const std::uint8_t* bytes, std::int64_t length, bool intel,
                           bool canonical, Decimal128& out) noexcept;

// The form the DECIMAL and fixed-point translators read: a host value of
// type `hostType` taken as it stands (infinities, NaNs and non-canonical
// forms kept for the caller to judge); false, `out` untouched, for a length
// other than 8 and 16.
bool decFloatHostValue(std::int32_t hostType, const void* data, std::int64_t length,
                       Decimal128& out) noexcept;

}  // namespace ORVEX::Conversion
