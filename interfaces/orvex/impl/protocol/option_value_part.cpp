#include "interfaces/orvex/impl/protocol/option_value_part.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

std::uint8_t OptionValuePart::getOptionKeyByte() const noexcept {
  return position_ < getReadableLength() ? getData()[position_] : 0;
}

std::uint8_t OptionValuePart::getOptionType() const noexcept {
  return std::uint64_t{position_} + 1 < getReadableLength() ? getData()[position_ + 1] : 0;
}

std::int32_t OptionValuePart::getInt() const noexcept {
  if (std::uint64_t{position_} + 6 > getReadableLength()) return 0;
  return loadInt32(getData() + position_ + 2);
}

bool OptionValuePart::getBoolean() const noexcept {
  if (std::uint64_t{position_} + 3 > getReadableLength()) return false;
  return getData()[position_ + 2] != 0;
}

std::int64_t OptionValuePart::getBigInt() const noexcept {
  if (std::uint64_t{position_} + 10 > getReadableLength()) return 0;
  return loadInt64(getData() + position_ + 2);
}

const std::uint8_t* OptionValuePart::getString(std::int16_t& length) const noexcept {
  length = 0;
  const std::uint32_t end = getReadableLength();
  if (std::uint64_t{position_} + 4 > end) return nullptr;
  const std::int16_t n = loadInt16(getData() + position_ + 2);
  if (n <= 0 || std::uint64_t{position_} + 4 + static_cast<std::uint64_t>(n) > end) return nullptr;
  length = n;
  return getData() + position_ + 4;
}

std::int32_t OptionValuePart::addFixed(std::uint8_t id, OptionType type,
                                       std::uint64_t value) noexcept {
  if (addInt1(id) != PartStatus::OK) return PartStatus::BUFFER_FULL;
  if (addInt1(static_cast<std::uint8_t>(type)) != PartStatus::OK) return PartStatus::BUFFER_FULL;
  std::int32_t status = PartStatus::OK;
  switch (type) {
    case OptionType::TINYINT:
    case OptionType::BOOLEAN:
      status = addInt1(static_cast<std::uint8_t>(value));
      break;
    case OptionType::INT:
      status = addInt4(static_cast<std::int32_t>(value));
      break;
    default:
      status = addInt8(static_cast<std::int64_t>(value));
      break;
  }
  return status == PartStatus::OK ? PartStatus::OK : PartStatus::BUFFER_FULL;
}

std::int32_t OptionValuePart::addDoubleValue(std::uint8_t id, double value) noexcept {
  if (addInt1(id) != PartStatus::OK) return PartStatus::BUFFER_FULL;
  if (addInt1(static_cast<std::uint8_t>(OptionType::DOUBLE)) != PartStatus::OK) {
    return PartStatus::BUFFER_FULL;
  }
  return addDouble(value) == PartStatus::OK ? PartStatus::OK : PartStatus::BUFFER_FULL;
}

std::int32_t OptionValuePart::addText(std::uint8_t id, OptionType type, const void* bytes,
                                      std::uint32_t n) noexcept {
  if (n > MAX_OPTION_STRING) return PartStatus::REFUSED;
  // The id, the type, the length and the bytes in one area: an option that
  // does not fit leaves nothing of itself in the part.
  std::uint8_t* at = appendArea(TEXT_OPTION_HEAD + n);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  writeTextOptionHead(at, id, type, n);
  if (n != 0) std::memcpy(at + TEXT_OPTION_HEAD, bytes, n);
  return PartStatus::OK;
}

}  // namespace Communication::Protocol
