// The entries of the LOB request parts (all integers little-endian; the
// locator is an opaque 8-byte id):
//
//   READLOB REQUEST (17), 24 bytes:  int64 locator | int64 offset
//                                    | int32 length | int32 0
//   FINDLOB REQUEST (49), 280 bytes: int64 locator | int64 start (from 0)
//                                    | int32 pattern length (0..256)
//                                    | 256 bytes pattern area | 4 bytes
//                                    (every byte after the pattern is 0)
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

inline constexpr std::uint32_t READLOB_REQUEST_ENTRY_SIZE = 24;
inline constexpr std::uint32_t FINDLOB_REQUEST_ENTRY_SIZE = 280;
inline constexpr std::uint32_t FINDLOB_MAX_PATTERN = 256;

// 17 READLOB REQUEST.
class ReadLOBRequestPart : public Part {
 public:
  ReadLOBRequestPart() noexcept = default;
  explicit ReadLOBRequestPart(const Part& part) noexcept : Part(part) {}

  // Appends one entry and counts it: 0; 1 without part; 2 when fewer than
  // 24 bytes are free.
  std::int32_t addDescriptor(std::int64_t locator, std::int64_t offset,
                             std::int32_t length) noexcept;
};

// 49 FINDLOB REQUEST.
class FindLOBRequestPart : public Part {
 public:
  FindLOBRequestPart() noexcept = default;
  explicit FindLOBRequestPart(const Part& part) noexcept : Part(part) {}

  // Appends one entry for the n pattern bytes; the caller counts the
  // argument. 0; 1 without part or for a pattern of more than 256 bytes;
  // 2 when fewer than 280 bytes are free (nothing written).
  std::int32_t addFindRequest(std::int64_t locator, std::int64_t start, const void* pattern,
                              std::uint32_t n) noexcept;
};

}  // namespace Communication::Protocol
