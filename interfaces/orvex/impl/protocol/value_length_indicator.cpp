#include "interfaces/orvex/impl/protocol/value_length_indicator.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

std::uint32_t writeLengthIndicator(std::uint8_t* out, std::uint32_t n) noexcept {
  if (n <= LENGTH_INDICATOR_MAX_SHORT) {
    out[0] = static_cast<std::uint8_t>(n);
    return 1;
  }
  if (n <= 0xFFFF) {
    out[0] = LENGTH_INDICATOR_UINT16;
    storeUInt16(out + 1, static_cast<std::uint16_t>(n));
    return 3;
  }
  out[0] = LENGTH_INDICATOR_INT32;
  storeUInt32(out + 1, n);
  return 5;
}

}  // namespace Communication::Protocol
