// The value length header of character and binary values, and the NULL
// test those converters share.
//
// Header (the wire protocol's, read by wire_types/value_length_header.h): a
// first byte L of 0-245 is the length and the data follow it; 246 is
// followed by a 16-bit and 247 by a 32-bit little-endian length; 255 is
// NULL; 248-254 are invalid. Nothing at or past the end of the value's
// bytes is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_format.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"

namespace ORVEX::Conversion {

inline constexpr std::uint8_t NULL_LENGTH_HEADER = WireTypes::LENGTH_HEADER_NULL;

// Reads the header at `value`, whose bytes end before `end`: the data
// behind it with `length` set, or null (length 0) for NULL. An invalid lead
// byte or a header that runs past `end` raises the runtime error `index`
// (column, type code name, host type name).
const std::uint8_t* readLengthHeader(
    const std::uint8_t* value, const std::uint8_t* end, std::uint32_t& length,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*> index,
    const ConversionOptions& options);

// The bytes of a character or binary value.
struct ValueBytes {
  const std::uint8_t* data;
  std::size_t length;
  bool isNull;
};

// With a header: the header's data, within the DatabaseValue's `length`
// bytes when it gives them (runtime error 33 for a bad header, or data
// that run past them).
// Without one: the DatabaseValue's bytes; a first byte 255 is NULL there
// too, and an empty value is no NULL.
ValueBytes readValueBytes(const DatabaseValue& value, const ConversionOptions& options);

}  // namespace ORVEX::Conversion
