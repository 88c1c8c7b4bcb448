#include "interfaces/orvex/impl/protocol/part.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "interfaces/orvex/impl/protocol/value_length_indicator.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

void Part::finish() {}

void Part::incrementArgumentCount() noexcept {
  if (header_ == nullptr) return;
  const std::int16_t small = loadInt16(header_ + PartHeader::ARGUMENT_COUNT);
  if (small == -1) {
    const std::int32_t big = loadInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT);
    if (big < std::numeric_limits<std::int32_t>::max()) {
      storeInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT, big + 1);
    }
  } else if (small == std::numeric_limits<std::int16_t>::max()) {
    storeInt16(header_ + PartHeader::ARGUMENT_COUNT, -1);
    storeInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT, 32768);
  } else {
    storeInt16(header_ + PartHeader::ARGUMENT_COUNT, static_cast<std::int16_t>(small + 1));
  }
}

void Part::addArgumentCount(std::uint32_t n) noexcept {
  if (header_ == nullptr || n == 0) return;
  constexpr std::int64_t BIG_MAX = std::numeric_limits<std::int32_t>::max();
  const std::int16_t small = loadInt16(header_ + PartHeader::ARGUMENT_COUNT);
  if (small == -1) {
    const std::int32_t big = loadInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT);
    if (big < BIG_MAX) {
      storeInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT,
                 static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{big} + n, BIG_MAX)));
    }
  } else if (small >= 0) {
    const std::int64_t count = std::int64_t{small} + n;
    if (count <= std::numeric_limits<std::int16_t>::max()) {
      storeInt16(header_ + PartHeader::ARGUMENT_COUNT, static_cast<std::int16_t>(count));
    } else {
      storeInt16(header_ + PartHeader::ARGUMENT_COUNT, -1);
      storeInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT,
                 static_cast<std::int32_t>(std::min(count, BIG_MAX)));
    }
  } else {
    // A negative 16-bit count counts up to -1 one at a time.
    for (std::uint32_t k = 0; k < n; ++k) incrementArgumentCount();
  }
}

namespace {

// The bytes free after a buffer length of `length` in `writable` bytes (0
// when the length is outside them): getFreeSpace's rule, for a writer that
// holds the length it read already.
std::uint32_t freeBytes(std::uint32_t writable, std::int32_t length) noexcept {
  if (length < 0 || static_cast<std::uint32_t>(length) > writable) return 0;
  return writable - static_cast<std::uint32_t>(length);
}

}  // namespace

std::uint8_t* Part::getDataAt(std::uint32_t offset) const noexcept {
  if (header_ == nullptr || offset > getReadableLength()) return nullptr;
  return getData() + offset;
}

namespace {

// The address of `width` readable bytes at `offset`, or null.
template <std::uint32_t width>
const std::uint8_t* readable(const Part& part, std::uint32_t offset) noexcept {
  if (std::uint64_t{offset} + width > part.getReadableLength()) return nullptr;
  return part.getData() + offset;
}

}  // namespace

std::uint8_t Part::getInt1(std::uint32_t offset) const noexcept {
  const std::uint8_t* p = readable<1>(*this, offset);
  return p != nullptr ? *p : 0;
}

std::int16_t Part::getInt2(std::uint32_t offset) const noexcept {
  const std::uint8_t* p = readable<2>(*this, offset);
  return p != nullptr ? loadInt16(p) : 0;
}

std::int32_t Part::getInt4(std::uint32_t offset) const noexcept {
  const std::uint8_t* p = readable<4>(*this, offset);
  return p != nullptr ? loadInt32(p) : 0;
}

std::int64_t Part::getInt8(std::uint32_t offset) const noexcept {
  const std::uint8_t* p = readable<8>(*this, offset);
  return p != nullptr ? loadInt64(p) : 0;
}

double Part::getDouble(std::uint32_t offset) const noexcept {
  const std::uint8_t* p = readable<8>(*this, offset);
  return p != nullptr ? loadDouble(p) : 0.0;
}

std::int32_t Part::copyOut(void* destination, std::uint32_t offset,
                           std::uint32_t n) const noexcept {
  const std::uint32_t length = getReadableLength();
  if (header_ == nullptr || offset >= length || std::uint64_t{offset} + n > length) {
    return PartStatus::REFUSED;
  }
  if (n != 0) std::memcpy(destination, getData() + offset, n);
  return PartStatus::OK;
}

std::uint8_t* Part::getLengthIndicatedData(std::uint32_t& position,
                                           std::int32_t& length) const noexcept {
  const std::uint8_t* value = readLengthIndicated(getData(), getReadableLength(), position, length);
  // The value lies inside this view's own (writable) buffer.
  return const_cast<std::uint8_t*>(value);
}

std::uint8_t* Part::appendArea(std::uint32_t n) noexcept {
  if (header_ == nullptr) return nullptr;
  const std::int32_t length = getBufferLength();
  if (n > freeBytes(writableLength(), length)) return nullptr;
  std::uint8_t* at = getData() + length;
  storeInt32(header_ + PartHeader::BUFFER_LENGTH, length + static_cast<std::int32_t>(n));
  return at;
}

std::int32_t Part::addData(const void* bytes, std::uint32_t n) noexcept {
  std::uint8_t* at = appendArea(n);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  if (n != 0) std::memcpy(at, bytes, n);
  return PartStatus::OK;
}

std::int32_t Part::addInt1(std::uint8_t value) noexcept {
  std::uint8_t* at = appendArea(1);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  *at = value;
  return PartStatus::OK;
}

std::int32_t Part::addInt2(std::int16_t value) noexcept {
  std::uint8_t* at = appendArea(2);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  storeInt16(at, value);
  return PartStatus::OK;
}

std::int32_t Part::addInt4(std::int32_t value) noexcept {
  std::uint8_t* at = appendArea(4);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  storeInt32(at, value);
  return PartStatus::OK;
}

std::int32_t Part::addInt8(std::int64_t value) noexcept {
  std::uint8_t* at = appendArea(8);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  storeInt64(at, value);
  return PartStatus::OK;
}

std::int32_t Part::addDouble(double value) noexcept {
  std::uint8_t* at = appendArea(8);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  storeDouble(at, value);
  return PartStatus::OK;
}

std::int32_t Part::extendLength(std::uint32_t n) noexcept {
  return appendArea(n) != nullptr ? PartStatus::OK : PartStatus::BUFFER_FULL;
}

std::int32_t Part::setBufferLength(std::int32_t n) noexcept {
  if (header_ == nullptr || n < 0) return PartStatus::BUFFER_FULL;
  if (static_cast<std::uint32_t>(n) > writableLength()) return PartStatus::BUFFER_FULL;
  storeInt32(header_ + PartHeader::BUFFER_LENGTH, n);
  return PartStatus::OK;
}

std::int32_t Part::addArgument(const void* bytes, std::uint32_t n) noexcept {
  const std::int32_t status = bytes != nullptr ? addData(bytes, n) : PartStatus::OK;
  incrementArgumentCount();
  return status;
}

std::uint8_t* Part::reserveArgument(std::uint32_t n) noexcept {
  std::uint8_t* at = appendArea(n);
  if (at != nullptr) incrementArgumentCount();
  return at;
}

std::int32_t Part::reserveInt8(std::uint32_t n, std::uint8_t*& slot, std::uint8_t*& area) noexcept {
  slot = header_ != nullptr ? getData() + getReadableLength() : nullptr;
  if (appendArea(8) == nullptr) return PartStatus::BUFFER_FULL;
  area = slot + 8;
  return appendArea(n) != nullptr ? PartStatus::OK : PartStatus::BUFFER_FULL;
}

std::uint8_t* Part::addLengthIndicator(std::uint32_t n, bool isNull) noexcept {
  if (isNull) {
    std::uint8_t* at = appendArea(1);
    if (at == nullptr) return nullptr;
    *at = LENGTH_INDICATOR_NULL;
    return at + 1;
  }
  if (n > 0x7FFFFFFF) return nullptr;
  const std::uint32_t indicator = lengthIndicatorSize(n);
  if (std::uint64_t{indicator} + n > getFreeSpace()) return nullptr;
  std::uint8_t* at = appendArea(indicator + n);
  writeLengthIndicator(at, n);
  return at + indicator;
}

std::int32_t Part::addBuffer(const void* bytes, std::uint32_t n) noexcept {
  std::uint8_t* at = addLengthIndicator(n, false);
  if (at == nullptr) return PartStatus::REFUSED;
  if (n != 0) std::memcpy(at, bytes, n);
  return PartStatus::OK;
}

}  // namespace Communication::Protocol
