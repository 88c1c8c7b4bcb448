#include "interfaces/orvex/impl/translators/decfloat_host_value.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"

namespace ORVEX::Conversion {

bool decFloatHostValue(std::int32_t hostType, const void* data, std::int64_t length,
                       Decimal128& out) noexcept {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const bool intel = hostType == ORVEX_HOSTTYPE_DECFLOAT_INTEL;
  if (length == 8) {
    if (intel) {
      Decimal128::fromIntelDecFloat64(out, bytes);
    } else {
      Decimal128::fromIBMDecFloat64(out, bytes);
    }
    return true;
  }
  if (length == 16) {
    if (intel) {
      std::memcpy(&out, bytes, sizeof out);
    } else {
      Decimal128::fromIBMDecFloat128(out, bytes);
    }
    return true;
  }
  return false;
}

}  // namespace ORVEX::Conversion
