// DECFLOAT host variables.
#include "interfaces/orvex/impl/conversion/decfloat_host_variable.h"

#include <cstring>

#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion {

void requireDecFloatLength(const HostVariable& host, const ConversionOptions& options) {
  if (host.bufferLength != 8 && host.bufferLength < 16) {
    raiseWithNumber(__FILE__, __LINE__, RuntimeError::DECFLOAT_UNSUPPORTED_LENGTH,
                    host.bufferLength, options);
  }
}

bool writeDecFloat(const Decimal128& value, bool intel, HostVariable& host) noexcept {
  std::uint8_t* out = hostBytes(host);
  if (host.bufferLength == 8) {
    const ORVEX_Retcode narrowed =
        intel ? Decimal128::toIntelDecFloat64(value, out) : Decimal128::toIBMDecFloat64(value, out);
    if (narrowed == ORVEX_OVERFLOW) return false;
    setIndicator(host, 8);
    return true;
  }
  if (intel) {
    std::memcpy(out, &value, sizeof value);
  } else {
    Decimal128::toIBMDecFloat128(value, out);
  }
  setIndicator(host, 16);
  return true;
}

}  // namespace ORVEX::Conversion
