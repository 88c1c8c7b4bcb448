// DECFLOAT host variables: a buffer length of exactly 8 holds a decimal64,
// one of 16 or more a decimal128 (16 bytes written); DECFLOAT(IBM) in the
// densely packed decimal encoding, DECFLOAT(INTEL) in binary integer
// decimal.
#pragma once

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion {

// Raises runtime error 43 (the buffer length, the column) for a buffer length
// other than 8 and below 16.
void requireDecFloatLength(const HostVariable& host, const ConversionOptions& options);

// Writes `value` (narrowed to 16 digits for 8 bytes, ties to even) and sets
// the indicator to 8 or 16; false, writing nothing, when the decimal64
// overflows. The buffer length must have passed requireDecFloatLength.
bool writeDecFloat(const Decimal128& value, bool intel, HostVariable& host) noexcept;

}  // namespace ORVEX::Conversion
