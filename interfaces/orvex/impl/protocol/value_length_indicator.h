// The value length indicator in front of a variable-length field of a part's
// data:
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

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

inline constexpr std::uint8_t LENGTH_INDICATOR_MAX_SHORT = 245;
inline constexpr std::uint8_t LENGTH_INDICATOR_UINT16 = 246;
inline constexpr std::uint8_t LENGTH_INDICATOR_INT32 = 247;
inline constexpr std::uint8_t LENGTH_INDICATOR_NULL = 255;

// The length a NULL value decodes to.
inline constexpr std::int32_t NULL_VALUE_LENGTH = -1;

// Bytes of the indicator for a value of n bytes: 1 below 246, 3 below
// 65,536, else 5. n must be at most 2,147,483,647.
constexpr std::uint32_t lengthIndicatorSize(std::uint32_t n) noexcept {
  return n <= LENGTH_INDICATOR_MAX_SHORT ? 1 : n <= 0xFFFF ? 3 : 5;
}

// Writes the indicator for n bytes at `out`, which has room for
// lengthIndicatorSize(n) bytes; returns the bytes written.
std::uint32_t writeLengthIndicator(std::uint8_t* out, std::uint32_t n) noexcept;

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
  const std::uint64_t p = position;
  const std::uint64_t end = dataLength;
  if (data == nullptr || p >= end) return nullptr;
  const std::uint8_t b = data[p];
  std::uint64_t header = 0;
  std::uint64_t valueLength = 0;
  if (b <= LENGTH_INDICATOR_MAX_SHORT) {
    header = 1;
    valueLength = b;
  } else if (b == LENGTH_INDICATOR_UINT16) {
    header = 3;
    if (p + header > end) return nullptr;
    valueLength = loadUInt16(data + p + 1);
  } else if (b == LENGTH_INDICATOR_INT32) {
    header = 5;
    if (p + header > end) return nullptr;
    valueLength = loadUInt32(data + p + 1);
    // The length is an int32 on the wire: above 2^31 - 1 it is invalid.
    if (valueLength > 0x7FFFFFFF) return nullptr;
  } else if (b == LENGTH_INDICATOR_NULL) {
    length = NULL_VALUE_LENGTH;
    position += 1;
    return nullptr;
  } else {
    return nullptr;
  }
  // A field must end within the data, and the data never exceeds an int32.
  if (p + header + valueLength > end || p + header + valueLength > 0x7FFFFFFF) return nullptr;
  length = static_cast<std::int32_t>(valueLength);
  position = static_cast<std::uint32_t>(p + header + valueLength);
  return data + p + header;
}

}  // namespace Communication::Protocol
