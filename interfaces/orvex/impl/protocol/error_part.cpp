#include "interfaces/orvex/impl/protocol/error_part.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

std::int32_t ErrorPart::addError(std::int32_t code, std::int32_t position, std::int32_t textLength,
                                 std::int8_t level, const std::uint8_t* sqlState,
                                 const void* text) noexcept {
  if (textLength < 0) return PartStatus::REFUSED;
  const auto n = static_cast<std::uint32_t>(textLength);
  const std::uint64_t size = errorEntrySize(n);
  if (!isValid() || size > getFreeSpace()) return PartStatus::BUFFER_FULL;
  std::uint8_t* at = appendArea(static_cast<std::uint32_t>(size));
  std::memset(at, 0, size);
  storeInt32(at, code);
  storeInt32(at + 4, position);
  storeInt32(at + 8, textLength);
  at[12] = static_cast<std::uint8_t>(level);
  if (sqlState != nullptr) std::memcpy(at + 13, sqlState, SQL_STATE_SIZE);
  if (n != 0) std::memcpy(at + ERROR_ENTRY_HEADER_SIZE, text, n);
  incrementArgumentCount();
  return PartStatus::OK;
}

bool ErrorPart::getError(std::uint32_t offset, ErrorEntry& entry,
                         std::uint64_t& next) const noexcept {
  const std::uint32_t end = getReadableLength();
  if (std::uint64_t{offset} + ERROR_ENTRY_HEADER_SIZE > end) return false;
  const std::uint8_t* at = getData() + offset;
  const std::int32_t textLength = loadInt32(at + 8);
  if (textLength < 0 ||
      std::uint64_t{offset} + ERROR_ENTRY_HEADER_SIZE + static_cast<std::uint32_t>(textLength) >
          end) {
    return false;
  }
  entry.code = loadInt32(at);
  entry.position = loadInt32(at + 4);
  entry.textLength = textLength;
  entry.level = loadInt8(at + 12);
  entry.sqlState = at + 13;
  entry.text = at + ERROR_ENTRY_HEADER_SIZE;
  next = offset + errorEntrySize(static_cast<std::uint32_t>(textLength));
  return true;
}

}  // namespace Communication::Protocol
