#include "interfaces/orvex/impl/translators/parameter.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/trace/host_type_size.h"

namespace ORVEX::Conversion {

std::int64_t Parameter::getBytesLength() const noexcept {
  if (const std::int64_t size = fixedHostTypeSize(hostType); size != 0) return size;
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY:
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
    case ORVEX_HOSTTYPE_BRISC_STREAM:
    case ORVEX_HOSTTYPE_ASCII_7BIT:
    case ORVEX_HOSTTYPE_DECFLOAT_IBM:
    case ORVEX_HOSTTYPE_CESU8:
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
    case ORVEX_HOSTTYPE_DECFLOAT_INTEL:
      return bufferLength;
    case ORVEX_HOSTTYPE_DECIMAL:
      // The packed field of a precision given in the buffer length.
      return isDecimalLengthWord(bufferLength) ? (((bufferLength >> 8) & 0xFF) + 2) / 2
                                               : bufferLength;
    default:
      return -1;
  }
}

void* Parameter::valueAt(std::int64_t row, std::int64_t rowSize) const noexcept {
  if (data == nullptr) return nullptr;
  if (addressBinding) {
    // Row-wise, each row holds its value's address at the same offset.
    if (rowSize > 0) {
      void* address = nullptr;
      std::memcpy(&address, static_cast<std::uint8_t*>(data) + row * rowSize, sizeof address);
      return address;
    }
    return static_cast<void**>(data)[row];
  }
  const std::int64_t step = rowSize > 0 ? rowSize : getBytesLength();
  return static_cast<std::uint8_t*>(data) + row * step;
}

std::int64_t* Parameter::indicatorAt(std::int64_t row, std::int64_t rowSize) const noexcept {
  if (lengthIndicator == nullptr) return nullptr;
  if (rowSize > 0 && !addressBinding) {
    return reinterpret_cast<std::int64_t*>(reinterpret_cast<std::uint8_t*>(lengthIndicator) +
                                           row * rowSize);
  }
  return lengthIndicator + row;
}

}  // namespace ORVEX::Conversion
