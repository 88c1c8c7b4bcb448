#include "interfaces/orvex/impl/resultset/column_field_length.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace ORVEX {

namespace {

enum class Layout : std::uint8_t { None, Fixed, Flagged, LengthHeader, LOBDescriptor };

struct FieldLayout {
  Layout layout = Layout::None;
  std::uint32_t size = 0;  // Fixed: the field; Flagged: the value after the flag byte
};

// clang-format off
// | type codes                                      | field                                |
// |-------------------------------------------------|--------------------------------------|
// | 1, 2, 3, 4 TINYINT ... BIGINT                   | flag byte (0: NULL), then 1, 2, 4, 8 |
// | 81, 82, 76 FIXED8, FIXED12, FIXED16             | flag byte (0: NULL), then 8, 12, 16  |
// | 5 DECIMAL                                       | 16                                   |
// | 6 REAL, 7 DOUBLE                                | 4, 8                                 |
// | 28 BOOLEAN                                      | 1                                    |
// | 14, 15, 63, 64 DATE, TIME, DAYDATE, SECONDTIME  | 4                                    |
// | 16, 61, 62 TIMESTAMP, LONGDATE, SECONDDATE      | 8                                    |
// | character, ALPHANUM, binary, spatial, TABLE,    | value length header, then the data   |
// | BRISCSTREAM, BRISCSTRUCT                        |                                      |
// | LOB codes, also with bit 0x80                   | LOB descriptor                       |
// clang-format on
FieldLayout layoutOf(std::int32_t typeCode) noexcept {
  switch (typeCode) {
    case 1:
      return {Layout::Flagged, 1};
    case 2:
      return {Layout::Flagged, 2};
    case 3:
      return {Layout::Flagged, 4};
    case 4:
    case 81:
      return {Layout::Flagged, 8};
    case 82:
      return {Layout::Flagged, 12};
    case 76:
      return {Layout::Flagged, 16};
    case 5:
      return {Layout::Fixed, 16};
    case 6:
    case 14:
    case 15:
    case 63:
    case 64:
      return {Layout::Fixed, 4};
    case 7:
    case 16:
    case 61:
    case 62:
      return {Layout::Fixed, 8};
    case 28:
      return {Layout::Fixed, 1};
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 29:
    case 30:
    case 33:
    case 35:
    case 45:
    case 48:
    case 49:
    case 52:
    case 55:
    case 74:
    case 75:
      return {Layout::LengthHeader, 0};
    case 25:
    case 26:
    case 27:
    case 31:
    case 32:
    case 51:
    case 53:
    case 153:
    case 154:
    case 155:
    case 159:
    case 160:
    case 179:
      return {Layout::LOBDescriptor, 0};
    default:
      return {};
  }
}

// LOB descriptor: source type, options (0x01 NULL, 0x02 data included),
// 2 bytes, two int64 lengths, the locator, the int32 count of included
// bytes at offset 28, then those bytes.
constexpr std::uint8_t LOB_NULL = 0x01;
constexpr std::uint8_t LOB_DATA_INCLUDED = 0x02;
constexpr std::uint64_t LOB_DESCRIPTOR_SIZE = 32;

// columnFieldLength, inlined into the row step.
[[gnu::always_inline]] inline bool fieldLengthAt(std::int32_t typeCode, const std::uint8_t* field,
                                                 std::uint64_t available,
                                                 std::uint64_t& length) noexcept {
  namespace P = Communication::Protocol;
  length = 0;
  if (field == nullptr || available == 0) return false;
  const FieldLayout f = layoutOf(typeCode);
  std::uint64_t n = 0;
  switch (f.layout) {
    case Layout::None:
      return false;
    case Layout::Fixed:
      n = f.size;
      break;
    case Layout::Flagged:
      n = field[0] == 0 ? 1 : 1 + std::uint64_t{f.size};
      break;
    case Layout::LengthHeader: {
      const std::uint8_t b = field[0];
      if (b <= 245) {
        n = 1 + std::uint64_t{b};
      } else if (b == 246) {
        if (available < 3) return false;
        n = 3 + std::uint64_t{P::loadUInt16(field + 1)};
      } else if (b == 247) {
        if (available < 5) return false;
        n = 5 + std::uint64_t{P::loadUInt32(field + 1)};
      } else if (b == 255) {
        n = 1;
      } else {
        return false;
      }
      break;
    }
    case Layout::LOBDescriptor: {
      if (available < 2) return false;
      if ((field[1] & LOB_NULL) != 0) {
        n = 2;
        break;
      }
      n = LOB_DESCRIPTOR_SIZE;
      if (available < n) return false;
      if ((field[1] & LOB_DATA_INCLUDED) != 0) {
        const std::int32_t included = P::loadInt32(field + 28);
        if (included < 0) return false;
        n += static_cast<std::uint64_t>(included);
      }
      break;
    }
  }
  if (n > available) return false;
  length = n;
  return true;
}

}  // namespace

bool isLOBFieldTypeCode(std::int32_t typeCode) noexcept {
  return layoutOf(typeCode).layout == Layout::LOBDescriptor;
}

bool columnFieldLength(std::int32_t typeCode, const std::uint8_t* field, std::uint64_t available,
                       std::uint64_t& length) noexcept {
  return fieldLengthAt(typeCode, field, available, length);
}

bool rowFieldsLength(const std::int32_t* typeCodes, std::int32_t columns, const std::uint8_t* row,
                     std::uint64_t available, std::uint64_t& length, std::uint32_t* ends,
                     std::int32_t recorded) noexcept {
  std::uint64_t p = 0;
  for (std::int32_t c = 0; c < columns; ++c) {
    std::uint64_t n = 0;
    if (p >= available || !fieldLengthAt(typeCodes[c], row + p, available - p, n)) return false;
    p += n;
    // A row lies within a part's data, whose length is an int32.
    if (ends != nullptr && c < recorded) ends[c] = static_cast<std::uint32_t>(p);
  }
  length = p;
  return true;
}

}  // namespace ORVEX
