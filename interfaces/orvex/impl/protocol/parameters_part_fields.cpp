// The field writer of ParametersPart (typed_parts.h): headers and room.
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"
#include "interfaces/orvex/impl/wire_types/wire_type_table.h"

namespace Communication::Protocol {

std::uint32_t ParametersPart::fixedValueLength(std::uint8_t typeCode) noexcept {
  // The compact field-shape lookup: one byte pair per code on the path of
  // every parameter field.
  return ORVEX::WireTypes::fieldShape(typeCode).valueSize;
}

std::uint32_t ParametersPart::headerLength(std::uint8_t typeCode, std::uint64_t length,
                                           bool longForm) noexcept {
  if ((typeCode & 0x80) != 0 || fixedValueLength(typeCode) != 0) return 1;
  return 1 + ORVEX::WireTypes::lengthHeaderSize(length, longForm);
}

std::uint8_t* ParametersPart::getRowAt(std::uint64_t offset) const noexcept {
  std::uint8_t* data = getData();
  if (data == nullptr) return nullptr;
  return data + static_cast<std::uint32_t>(getBufferLength()) + offset;
}

std::int32_t ParametersPart::addParameter(std::uint8_t typeCode, std::uint64_t length,
                                          bool longForm) noexcept {
  if (currentDataLength != 0) return PartStatus::REFUSED;
  const std::uint32_t header = headerLength(typeCode, length, longForm);
  // 64-bit sums: no length can wrap the room test around.
  if (length > 0xFFFFFFFFu || std::uint64_t{usedLength} + header + length > getRoom()) {
    dropField();
    return PartStatus::BUFFER_FULL;
  }
  std::uint8_t* at = getRowAt(usedLength);
  at[0] = typeCode;
  if (header > 1)
    ORVEX::WireTypes::writeLengthHeader(at + 1, static_cast<std::uint32_t>(length), longForm);
  currentHeaderLength = header;
  currentDataLength = static_cast<std::uint32_t>(length);
  return PartStatus::OK;
}

}  // namespace Communication::Protocol
