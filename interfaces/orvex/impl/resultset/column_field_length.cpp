#include "interfaces/orvex/impl/resultset/column_field_length.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"
#include "interfaces/orvex/impl/wire_types/wire_type_table.h"

namespace ORVEX {

namespace {

using WireTypes::FieldLayout;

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
  const WireTypes::FieldShape f = WireTypes::fieldShape(typeCode);
  std::uint64_t n = 0;
  switch (f.layout) {
    case FieldLayout::None:
      return false;
    case FieldLayout::Fixed:
      n = f.valueSize;
      break;
    case FieldLayout::Flagged:
      n = field[0] == 0 ? 1 : 1 + std::uint64_t{f.valueSize};
      break;
    case FieldLayout::LengthHeader: {
      const WireTypes::LengthHeader header = WireTypes::readLengthHeader(field, field + available);
      if (header.failed()) return false;
      n = std::uint64_t{header.size} + header.length;
      break;
    }
    case FieldLayout::LOBDescriptor: {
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
  return WireTypes::fieldShape(typeCode).layout == FieldLayout::LOBDescriptor;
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
