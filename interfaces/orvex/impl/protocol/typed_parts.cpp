#include "interfaces/orvex/impl/protocol/typed_parts.h"

namespace Communication::Protocol {

std::uint8_t* ParametersPart::getParameterData(std::int32_t& length) const noexcept {
  length = static_cast<std::int32_t>(getReadableLength());
  return getData();
}

std::uint8_t* TableParameterPart::getParameterData(std::int32_t& length) const noexcept {
  const std::uint32_t readable = getReadableLength();
  if (readable < 4) {
    length = 0;
    return nullptr;
  }
  length = static_cast<std::int32_t>(readable - 4);
  return getData() + 4;
}

}  // namespace Communication::Protocol
