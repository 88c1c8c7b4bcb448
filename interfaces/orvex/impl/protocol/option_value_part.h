// The options that option parts and multi-line option parts carry, and what
// both read and write of them. One option is
//
//   uint8 option id | uint8 type code (OptionType) | the value
//
// with a value of 1 byte (TINYINT, BOOLEAN), 4 (INT), 8 (BIGINT, DOUBLE), or
// an int16 length of 0 to 32,767 and that many bytes (STRING, NSTRING,
// BSTRING).
//
// OptionValuePart is the common base of the reader classes: it holds the
// position of the current option (an offset in the part's data) and reads
// its value, and it appends options. The getters take the value's width from
// the getter (the type byte is not checked) and give 0, false or null when
// the value does not lie inside the readable data. Each adder appends id,
// type and value in steps; a step that does not fit ends it with 2 and the
// steps before it stay written. Adders do not count the option: the caller
// counts it with incrementArgumentCount once the adder returned 0.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace Communication::Protocol {

// An option id: a value of an option enumeration, or a plain integer.
template <class T>
concept OptionId = std::is_enum_v<T> || std::integral<T>;

// The longest string value an option can carry (its length is an int16).
inline constexpr std::uint32_t MAX_OPTION_STRING = 32767;

// The bytes of an option whose value has a fixed width, id and type byte
// included: 3 for TINYINT and BOOLEAN, 6 for INT, 10 for BIGINT and DOUBLE;
// 0 for the string types and for codes that no option carries.
constexpr std::uint32_t fixedOptionSize(std::uint8_t type) noexcept {
  switch (static_cast<OptionType>(type)) {
    case OptionType::TINYINT:
    case OptionType::BOOLEAN:
      return 3;
    case OptionType::INT:
      return 6;
    case OptionType::BIGINT:
    case OptionType::DOUBLE:
      return 10;
    default:
      return 0;
  }
}

// The bytes a string option begins with: id, type and the int16 length.
inline constexpr std::uint32_t TEXT_OPTION_HEAD = 4;

// Writes the TEXT_OPTION_HEAD bytes of a string option of `type` with `n`
// bytes (at most MAX_OPTION_STRING) at `at`, for a writer that places the
// option's bytes itself.
inline void writeTextOptionHead(std::uint8_t* at, std::uint8_t id, OptionType type,
                                std::uint32_t n) noexcept {
  at[0] = id;
  at[1] = static_cast<std::uint8_t>(type);
  storeInt16(at + 2, static_cast<std::int16_t>(n));
}

// True for the string types: STRING and BSTRING, and NSTRING where
// `withNString` (single-line option parts).
constexpr bool isStringOptionType(std::uint8_t type, bool withNString) noexcept {
  return type == static_cast<std::uint8_t>(OptionType::STRING) ||
         type == static_cast<std::uint8_t>(OptionType::BSTRING) ||
         (withNString && type == static_cast<std::uint8_t>(OptionType::NSTRING));
}

class OptionValuePart : public Part {
 public:
  OptionValuePart() noexcept = default;
  // A reader on the part `part` views, at position 0.
  explicit OptionValuePart(const Part& part) noexcept : Part(part) {}

  // Offset of the current option in the data.
  std::uint32_t getPosition() const noexcept { return position_; }

  // ---- The current option ----

  // The id byte; 0 when the position is at or beyond the readable data.
  std::uint8_t getOptionKeyByte() const noexcept;
  // The type byte (position + 1); 0 when it lies beyond the readable data.
  std::uint8_t getOptionType() const noexcept;
  // The int32 at position + 2 when position + 6 lies within the data, else 0.
  std::int32_t getInt() const noexcept;
  // The byte at position + 2 as true when non-zero, when position + 3 lies
  // within the data, else false.
  bool getBoolean() const noexcept;
  // The int64 at position + 2 when position + 10 lies within the data, else 0.
  std::int64_t getBigInt() const noexcept;
  // The address of the string bytes at position + 4 with their int16 length
  // (from position + 2) when that length is above 0 and the bytes end
  // within the data; else null and length 0.
  const std::uint8_t* getString(std::int16_t& length) const noexcept;

  // ---- Adders: 0, 2 when a step does not fit, 1 for a string longer than
  // 32,767 bytes (nothing written) ----

  template <OptionId Id>
  std::int32_t addTinyIntOption(Id id, std::uint8_t value) noexcept {
    return addFixed(raw(id), OptionType::TINYINT, value);
  }
  template <OptionId Id>
  std::int32_t addIntOption(Id id, std::int32_t value) noexcept {
    return addFixed(raw(id), OptionType::INT, static_cast<std::uint64_t>(value));
  }
  template <OptionId Id>
  std::int32_t addBigIntOption(Id id, std::int64_t value) noexcept {
    return addFixed(raw(id), OptionType::BIGINT, static_cast<std::uint64_t>(value));
  }
  template <OptionId Id>
  std::int32_t addDoubleOption(Id id, double value) noexcept {
    return addDoubleValue(raw(id), value);
  }
  template <OptionId Id>
  std::int32_t addBooleanOption(Id id, bool value) noexcept {
    return addFixed(raw(id), OptionType::BOOLEAN, value ? 1 : 0);
  }
  template <OptionId Id>
  std::int32_t addStringOption(Id id, const void* bytes, std::uint32_t n) noexcept {
    return addText(raw(id), OptionType::STRING, bytes, n);
  }
  // Single-line option parts only.
  template <OptionId Id>
  std::int32_t addNStringOption(Id id, const void* bytes, std::uint32_t n) noexcept {
    return addText(raw(id), OptionType::NSTRING, bytes, n);
  }
  template <OptionId Id>
  std::int32_t addBStringOption(Id id, const void* bytes, std::uint32_t n) noexcept {
    return addText(raw(id), OptionType::BSTRING, bytes, n);
  }

 protected:
  template <OptionId Id>
  static constexpr std::uint8_t raw(Id id) noexcept {
    return static_cast<std::uint8_t>(id);
  }
  std::int32_t addFixed(std::uint8_t id, OptionType type, std::uint64_t value) noexcept;
  std::int32_t addDoubleValue(std::uint8_t id, double value) noexcept;
  std::int32_t addText(std::uint8_t id, OptionType type, const void* bytes,
                       std::uint32_t n) noexcept;

  std::uint32_t position_ = 0;  // offset of the current option in the data
};

}  // namespace Communication::Protocol
