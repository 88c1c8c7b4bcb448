#include "interfaces/orvex/impl/protocol/itab_parts.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

std::int32_t ItabParameterPart::addDescription(const std::uint8_t* table,
                                               const std::uint8_t* header,
                                               const std::uint8_t* fields,
                                               std::uint32_t fieldCount) noexcept {
  const std::uint64_t fieldBytes = std::uint64_t{ITAB_FIELD_SIZE} * fieldCount;
  const std::uint64_t size = 16 + ITAB_TABLE_BLOCK_SIZE + ITAB_HEADER_BLOCK_SIZE + fieldBytes;
  if (!isValid() || size > getFreeSpace()) return PartStatus::BUFFER_FULL;
  std::uint8_t* at = appendArea(static_cast<std::uint32_t>(size));
  storeInt32(at, 1);
  storeInt32(at + 4, 0);
  storeInt64(at + 8, static_cast<std::int64_t>(ITAB_TABLE_BLOCK_SIZE + ITAB_HEADER_BLOCK_SIZE +
                                               fieldBytes));
  std::memcpy(at + 16, table, ITAB_TABLE_BLOCK_SIZE);
  std::memcpy(at + 16 + ITAB_TABLE_BLOCK_SIZE, header, ITAB_HEADER_BLOCK_SIZE);
  if (fieldBytes != 0) {
    std::memcpy(at + 16 + ITAB_TABLE_BLOCK_SIZE + ITAB_HEADER_BLOCK_SIZE, fields, fieldBytes);
  }
  return PartStatus::OK;
}

std::int32_t ChunkPartItab::addChunkHeader(std::int32_t first, std::int32_t second,
                                           std::int64_t third) noexcept {
  // Each field is written when it fits, whatever happened to the one before.
  std::int32_t status = addInt4(first);
  if (addInt4(second) != PartStatus::OK) status = PartStatus::BUFFER_FULL;
  if (addInt8(third) != PartStatus::OK) status = PartStatus::BUFFER_FULL;
  return status == PartStatus::OK ? PartStatus::OK : PartStatus::BUFFER_FULL;
}

void ChunkPartItab::addChunkData(const void* bytes, std::uint32_t n) noexcept { addData(bytes, n); }

std::int32_t ChunkPartItab::getChunkInt4() const noexcept { return getInt4(0); }

std::uint8_t* ChunkPartItab::getChunkData() const noexcept {
  return getReadableLength() >= 8 ? getData() : nullptr;
}

std::int32_t ChunkPartItab::copyChunkData(void* destination, std::uint32_t offset,
                                          std::uint32_t n) const noexcept {
  if (std::uint64_t{offset} + 12 > 0xFFFFFFFFu) return PartStatus::REFUSED;
  return copyOut(destination, offset + 12, n);
}

}  // namespace Communication::Protocol
