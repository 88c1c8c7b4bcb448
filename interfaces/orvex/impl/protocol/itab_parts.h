// Internal-table parts (all integers little-endian):
//
//   ITAB PARAMETER (24) description: int32 1 | int32 0
//     | int64 88 + 16 x field count | 40-byte table block | 48-byte header
//     block | 16 bytes per field          (104 + 16 x field count bytes)
//   chunk parts: int32 | int32 | int64 header, then an 8-byte slot and the
//     chunk's data area (Part::reserveInt8)
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

inline constexpr std::uint32_t ITAB_TABLE_BLOCK_SIZE = 40;
inline constexpr std::uint32_t ITAB_HEADER_BLOCK_SIZE = 48;
inline constexpr std::uint32_t ITAB_FIELD_SIZE = 16;

// 24 ITAB PARAMETER.
class ItabParameterPart : public Part {
 public:
  ItabParameterPart() noexcept = default;
  explicit ItabParameterPart(const Part& part) noexcept : Part(part) {}

  // Appends the description of a table with `fieldCount` fields: the 40
  // bytes at `table`, the 48 bytes at `header` and 16 bytes per field at
  // `fields`. 0; 2 (nothing written) when fewer than 104 + 16 x fieldCount
  // bytes are free. The caller counts the argument.
  std::int32_t addDescription(const std::uint8_t* table, const std::uint8_t* header,
                              const std::uint8_t* fields, std::uint32_t fieldCount) noexcept;
};

// The chunk parts of internal-table transfer.
class ChunkPartItab : public Part {
 public:
  ChunkPartItab() noexcept = default;
  explicit ChunkPartItab(const Part& part) noexcept : Part(part) {}

  // Appends the chunk header; each of the three fields is written only when
  // it fits. 0 when all were written, else 2.
  std::int32_t addChunkHeader(std::int32_t first, std::int32_t second, std::int64_t third) noexcept;
  // Appends the n bytes when they fit; otherwise nothing.
  void addChunkData(const void* bytes, std::uint32_t n) noexcept;
  // The int32 at data offset 0 when at least 4 bytes are readable, else 0.
  std::int32_t getChunkInt4() const noexcept;
  // The data address when at least 8 bytes are readable, else null.
  std::uint8_t* getChunkData() const noexcept;
  // Copies n bytes from data offset `offset` + 12: 0 when that offset lies
  // below the readable length and the n bytes end within it, else 1.
  std::int32_t copyChunkData(void* destination, std::uint32_t offset,
                             std::uint32_t n) const noexcept;
};

}  // namespace Communication::Protocol
