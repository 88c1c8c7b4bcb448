// The 7 x 7 table of pair converters of the conversion engine, indexed by
// the matrix index of source and target (ASCII 0, UCS-2 BE 1, UCS-2 LE 2,
// UTF-8 3, UCS-4 BE 4, UCS-4 LE 5, CESU-8 6).
//
// A converter reads [in, inEnd) and writes [out, outEnd), never past
// either end, whole characters only; on return both positions stand after
// the last character converted. Internal to interfaces/orvex/impl/text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/text/unicode_conversion.h"

namespace support::UC::impl {

inline constexpr std::int32_t MATRIX_SIZE = 7;

struct Cursor {
  const std::uint8_t* in;
  const std::uint8_t* inEnd;
  std::uint8_t* out;
  std::uint8_t* outEnd;

  std::size_t inLeft() const noexcept { return static_cast<std::size_t>(inEnd - in); }
  std::size_t outLeft() const noexcept { return static_cast<std::size_t>(outEnd - out); }
};

// Runs the converter of the pair (both indexes 0-6).
EngineResult convertPair(std::int32_t sourceIndex, std::int32_t targetIndex,
                         Cursor& cursor) noexcept;

}  // namespace support::UC::impl
