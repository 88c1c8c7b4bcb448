// 6 ERROR: one entry per argument, each an error or a warning of the
// server:
//
//   int32 code | int32 position | int32 text length n | int8 level
//   | 5 bytes SQL state | n bytes text | zero bytes up to the entry size
//
// The entry size is (n + 26) rounded down to a multiple of 8: the 18 header
// bytes, the text and at least one zero byte, padded to 8. Levels: 0
// warning, 1 error, 2 error that releases the connection. An SQL state whose
// first byte is 0 means none.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/part.h"

namespace Communication::Protocol {

// One entry as it lies in a part; the addresses point into the part's data.
struct ErrorEntry {
  std::int32_t code = 0;
  std::int32_t position = 0;
  std::int32_t textLength = 0;
  std::int8_t level = 0;
  const std::uint8_t* sqlState = nullptr;  // 5 bytes
  const std::uint8_t* text = nullptr;      // textLength bytes
};

inline constexpr std::uint32_t ERROR_ENTRY_HEADER_SIZE = 18;
inline constexpr std::uint32_t SQL_STATE_SIZE = 5;

// Bytes an entry with a text of n bytes occupies.
constexpr std::uint64_t errorEntrySize(std::uint32_t n) noexcept {
  return (std::uint64_t{n} + 26) & ~std::uint64_t{7};
}

class ErrorPart : public Part {
 public:
  ErrorPart() noexcept = default;
  explicit ErrorPart(const Part& part) noexcept : Part(part) {}

  // Appends one entry with the text's first textLength bytes and the 5 bytes
  // at sqlState (five zero bytes when null), counts one argument and raises
  // the buffer length by the entry size: 0; 2 when fewer bytes than the entry
  // size are free (nothing written); 1 for a negative text length.
  std::int32_t addError(std::int32_t code, std::int32_t position, std::int32_t textLength,
                        std::int8_t level, const std::uint8_t* sqlState, const void* text) noexcept;

  // Reads the entry at data offset `offset`: true with `entry` set and
  // `next` the data offset of the following entry (offset + entry size),
  // when the header and the text lie inside the readable data; false for a
  // negative text length or an entry cut short.
  bool getError(std::uint32_t offset, ErrorEntry& entry, std::uint64_t& next) const noexcept;
};

}  // namespace Communication::Protocol
