#include "interfaces/orvex/impl/protocol/value_length_indicator.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

std::uint32_t writeLengthIndicator(std::uint8_t* out, std::uint32_t n) noexcept {
  if (n <= LENGTH_INDICATOR_MAX_SHORT) {
    out[0] = static_cast<std::uint8_t>(n);
    return 1;
  }
  if (n <= 0xFFFF) {
    out[0] = LENGTH_INDICATOR_UINT16;
    storeUInt16(out + 1, static_cast<std::uint16_t>(n));
    return 3;
  }
  out[0] = LENGTH_INDICATOR_INT32;
  storeUInt32(out + 1, n);
  return 5;
}

const std::uint8_t* readLengthIndicated(const std::uint8_t* data, std::uint32_t dataLength,
                                        std::uint32_t& position, std::int32_t& length) noexcept {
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
