#include "interfaces/orvex/impl/translators/parameter.h"

#include "interfaces/orvex/host_type.h"

namespace ORVEX::Conversion {

std::int64_t Parameter::getBytesLength() const noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UINT1:
    case ORVEX_HOSTTYPE_INT1:
      return 1;
    case ORVEX_HOSTTYPE_UINT2:
    case ORVEX_HOSTTYPE_INT2:
      return 2;
    case ORVEX_HOSTTYPE_UINT4:
    case ORVEX_HOSTTYPE_INT4:
    case ORVEX_HOSTTYPE_FLOAT:
      return 4;
    case ORVEX_HOSTTYPE_UINT8:
    case ORVEX_HOSTTYPE_INT8:
    case ORVEX_HOSTTYPE_DOUBLE:
      return 8;
    case ORVEX_HOSTTYPE_DATE:
    case ORVEX_HOSTTYPE_TIME:
      return 6;
    case ORVEX_HOSTTYPE_TIMESTAMP:
    case ORVEX_HOSTTYPE_GUID:
      return 16;
    case ORVEX_HOSTTYPE_NUMERIC:
      return 19;
    default:
      return bufferLength;
  }
}

void* Parameter::valueAt(std::int64_t row, std::int64_t rowSize) const noexcept {
  if (data == nullptr) return nullptr;
  if (addressBinding) return static_cast<void**>(data)[row];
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
