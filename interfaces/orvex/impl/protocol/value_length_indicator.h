// The value length indicator in front of a variable-length field of a part's
// data: the value length header of wire_types/value_length_header.h, read
// and written there; here its field-at-a-position form for the part
// readers.
//
//   first byte 0..245   the length itself; the bytes follow   (1 + length)
//   first byte 246      uint16 length, then the bytes          (3 + length)
//   first byte 247      int32 length, then the bytes           (5 + length)
//   first byte 255      NULL: no length, no bytes              (1)
//   first byte 248..254 invalid
//
// The reader takes the end of the data it may look at and never reads past
// it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/wire_types/value_length_header.h"

namespace Communication::Protocol {

inline constexpr std::uint8_t LENGTH_INDICATOR_MAX_SHORT =
    ORVEX::WireTypes::LENGTH_HEADER_MAX_SHORT;
inline constexpr std::uint8_t LENGTH_INDICATOR_UINT16 = ORVEX::WireTypes::LENGTH_HEADER_UINT16;
inline constexpr std::uint8_t LENGTH_INDICATOR_INT32 = ORVEX::WireTypes::LENGTH_HEADER_INT32;
inline constexpr std::uint8_t LENGTH_INDICATOR_NULL = ORVEX::WireTypes::LENGTH_HEADER_NULL;

// The length a NULL value decodes to.
inline constexpr std::int32_t NULL_VALUE_LENGTH = -1;

// Bytes of the indicator for a value of n bytes: 1 below 246, 3 below
// 65,536, else 5. n must be at most 2,147,483,647.
constexpr std::uint32_t lengthIndicatorSize(std::uint32_t n) noexcept {
  return ORVEX::WireTypes::lengthHeaderSize(n);
}

// Writes the indicator for n bytes at `out`, which has room for
// lengthIndicatorSize(n) bytes; returns the bytes written.
inline std::uint32_t writeLengthIndicator(std::uint8_t* out, std::uint32_t n) noexcept {
  return ORVEX::WireTypes::writeLengthHeader(out, n);
}

// Decodes the length-indicated field at `position` of `data`, of which
// `dataLength` bytes may be read. On success returns the address of the value
// bytes (inside data), sets `length` and moves `position` past the field; for
// NULL returns null, sets length -1 and moves position by 1. When the field
// is invalid or does not end within dataLength (or data is null): returns
// null, length 0, position unchanged.
// (Inline: the readers of names and values call it for every field.)
inline const std::uint8_t* readLengthIndicated(const std::uint8_t* data, std::uint32_t dataLength,
                                               std::uint32_t& position,
                                               std::int32_t& length) noexcept {
  length = 0;
  if (data == nullptr || position >= dataLength) return nullptr;
  const ORVEX::WireTypes::LengthHeader header =
      ORVEX::WireTypes::readLengthHeader(data + position, data + dataLength);
  if (header.isNull()) {
    length = NULL_VALUE_LENGTH;
    position += 1;
    return nullptr;
  }
  if (!header.isValue()) return nullptr;
  // A field must end within the data, and the data never exceeds an int32.
  const std::uint64_t end = std::uint64_t{position} + header.size + header.length;
  if (end > dataLength || end > 0x7FFFFFFF) return nullptr;
  const std::uint8_t* value = data + position + header.size;
  length = static_cast<std::int32_t>(header.length);
  position = static_cast<std::uint32_t>(end);
  return value;
}

}  // namespace Communication::Protocol
