// Character host data of a key parameter as the key writers and normalisers
// read it: the code units of 1-byte text (ASCII, UTF-8, CESU-8) and of
// UCS-2 in either byte order, and the byte length of one row's value.
//
// Length rules: an indicator of 0 or more is the length; -3 is
// zero-terminated (within the buffer length when that is positive); any
// other negative indicator gives no length (false). Without indicator
// array the value is zero-terminated when the binding says so, else it
// fills the buffer length. UCS-2 lengths are whole code units. With
// `stripSpaces` trailing spaces (0x20, U+0020) are not counted.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/datetime/timestamp_literal.h"
#include "interfaces/orvex/impl/partitioning/key_binding.h"

namespace ORVEX {

// The bytes of one code unit of `unit`.
constexpr std::uint64_t codeUnitSize(LiteralCodeUnit unit) noexcept {
  return unit == LiteralCodeUnit::Byte ? 1 : 2;
}

// Code unit `i` of `text`.
inline std::uint32_t codeUnitAt(const std::uint8_t* text, std::uint64_t i,
                                LiteralCodeUnit unit) noexcept {
  switch (unit) {
    case LiteralCodeUnit::Byte:
      return text[i];
    case LiteralCodeUnit::UCS2LE:
      return text[2 * i] | (std::uint32_t{text[2 * i + 1]} << 8);
    case LiteralCodeUnit::UCS2BE:
      return (std::uint32_t{text[2 * i]} << 8) | text[2 * i + 1];
  }
  return 0;
}

// Space, tab, carriage return and line feed: the blanks of key texts.
constexpr bool isWriterBlank(std::uint32_t c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One row's character value: its first byte and its length in code units.
struct KeyCharacters {
  const std::uint8_t* text = nullptr;
  std::uint64_t units = 0;
};

// The value of row `row` in the code units of `unit`; false when its
// length cannot be determined.
bool readKeyCharacters(const KeyBinding& binding, std::uint64_t row, std::uint64_t rowSize,
                       LiteralCodeUnit unit, bool stripSpaces, KeyCharacters& out) noexcept;

// The code unit of a character host type: ASCII, UTF-8 and CESU-8 are
// bytes, the UCS-2 host types their byte order.
LiteralCodeUnit codeUnitOfHostType(std::int32_t hostType) noexcept;

}  // namespace ORVEX
