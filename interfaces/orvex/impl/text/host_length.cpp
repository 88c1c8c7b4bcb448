#include "interfaces/orvex/impl/text/host_length.h"
#include "interfaces/orvex/string_encoding_type.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace support {

using StringEncoding = ORVEX_StringEncodingType;
namespace {

// The longest zero-terminated search without a buffer length, in bytes.
constexpr std::int64_t MAX_UNBOUNDED_SEARCH = std::numeric_limits<std::int32_t>::max();

template <std::size_t Width>
bool isZeroUnit(const std::uint8_t* p) noexcept {
  for (std::size_t i = 0; i < Width; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

template <std::size_t Width>
std::int64_t unitsBeforeZero(const void* data, std::int64_t maxBytes) noexcept {
  if (data == nullptr || maxBytes <= 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if constexpr (Width == 1) {
    const void* zero = std::memchr(p, 0, static_cast<std::size_t>(maxBytes));
    return zero == nullptr ? maxBytes : static_cast<const std::uint8_t*>(zero) - p;
  } else {
    for (std::int64_t offset = 0; offset + static_cast<std::int64_t>(Width) <= maxBytes;
         offset += Width) {
      if (isZeroUnit<Width>(p + offset)) return offset;
    }
    return maxBytes;
  }
}

template <std::size_t Width>
std::int64_t zeroTerminatedLength(const void* data, std::int64_t bufferLength) noexcept {
  if (data == nullptr) return 0;
  if (bufferLength > 0) return unitsBeforeZero<Width>(data, bufferLength);
  if constexpr (Width == 1) {
    return static_cast<std::int64_t>(std::strlen(static_cast<const char*>(data)));
  } else {
    return unitsBeforeZero<Width>(data, MAX_UNBOUNDED_SEARCH);
  }
}

template <std::size_t Width>
bool isBlankUnit(const std::uint8_t* p, bool littleEndian) noexcept {
  for (std::size_t i = 0; i < Width; ++i) {
    const std::size_t significance = littleEndian ? i : Width - 1 - i;
    if (p[i] != (significance == 0 ? 0x20 : 0)) return false;
  }
  return true;
}

template <std::size_t Width>
std::int64_t withoutTrailingBlanks(const void* data, std::int64_t length,
                                   bool littleEndian) noexcept {
  if (data == nullptr) return length;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const auto width = static_cast<std::int64_t>(Width);
  length -= length % width;
  while (length >= width && isBlankUnit<Width>(p + length - width, littleEndian)) length -= width;
  return length;
}

template <std::size_t Width>
bool hostLengthOfUnits(const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                       std::int64_t& length, bool nulTerminatedWithoutIndicator, bool stripBlanks,
                       bool littleEndian) noexcept {
  if (indicator != nullptr) {
    if (*indicator >= 0) {
      length = *indicator;
    } else if (*indicator == NTS_INDICATOR) {
      length = zeroTerminatedLength<Width>(data, bufferLength);
    } else {
      return false;
    }
  } else if (nulTerminatedWithoutIndicator) {
    length = zeroTerminatedLength<Width>(data, bufferLength);
  } else {
    length = bufferLength < 0 ? 0 : bufferLength;
  }
  if (stripBlanks) length = withoutTrailingBlanks<Width>(data, length, littleEndian);
  return true;
}

}  // namespace

bool hostLengthASCII(const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                     std::int64_t& length, bool nulTerminatedWithoutIndicator, bool stripBlanks) {
  return hostLengthOfUnits<1>(data, indicator, bufferLength, length, nulTerminatedWithoutIndicator,
                              stripBlanks, false);
}

bool hostLengthUCS2(const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                    std::int64_t& length, bool nulTerminatedWithoutIndicator, bool stripBlanks,
                    bool littleEndian) {
  return hostLengthOfUnits<2>(data, indicator, bufferLength, length, nulTerminatedWithoutIndicator,
                              stripBlanks, littleEndian);
}

bool hostLengthUCS4(const void* data, const std::int64_t* indicator, std::int64_t bufferLength,
                    std::int64_t& length, bool nulTerminatedWithoutIndicator, bool stripBlanks,
                    bool littleEndian) {
  return hostLengthOfUnits<4>(data, indicator, bufferLength, length, nulTerminatedWithoutIndicator,
                              stripBlanks, littleEndian);
}

bool hostLength(const void* data, std::int32_t encoding, const std::int64_t* indicator,
                std::int64_t bufferLength, std::int64_t& length) {
  switch (encoding) {
    case StringEncoding::Ascii:
    case StringEncoding::UTF8:
    case StringEncoding::CESU8:
      return hostLengthOfUnits<1>(data, indicator, bufferLength, length, false, false, false);
    case StringEncoding::UCS2:
    case StringEncoding::UCS2_LE:
      return hostLengthOfUnits<2>(data, indicator, bufferLength, length, false, false, false);
    case StringEncoding::UCS4:
    case StringEncoding::UCS4_LE:
      return hostLengthOfUnits<4>(data, indicator, bufferLength, length, false, false, false);
    default:
      return false;
  }
}

std::int64_t strnlenASCII(const void* data, std::int64_t maxBytes) {
  return unitsBeforeZero<1>(data, maxBytes);
}

std::int64_t strnlenUCS2(const void* data, std::int64_t maxBytes) {
  return unitsBeforeZero<2>(data, maxBytes);
}

std::int64_t strnlenUCS4(const void* data, std::int64_t maxBytes) {
  return unitsBeforeZero<4>(data, maxBytes);
}

}  // namespace support
