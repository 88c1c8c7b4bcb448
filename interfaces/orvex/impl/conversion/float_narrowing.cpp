// The FLOAT narrowing rules of the converter families.
#include "interfaces/orvex/impl/conversion/float_narrowing.h"

#include <cmath>

namespace ORVEX::Conversion {

bool narrowParsedTextToFloat(double value, float& out) noexcept {
  if (std::fabs(value) > LARGEST_FLOAT) return false;
  out = static_cast<float>(value);
  return true;
}

ORVEX_Retcode narrowDoubleColumnToFloat(double value, float& out) noexcept {
  const double magnitude = std::fabs(value);
  if (magnitude > LARGEST_FLOAT) return ORVEX_OVERFLOW;
  if (magnitude != 0 && magnitude < SMALLEST_NORMAL_FLOAT) {
    out = 0.0f;
    return ORVEX_DATA_TRUNC;
  }
  out = static_cast<float>(value);
  return ORVEX_OK;
}

ORVEX_Retcode narrowScaledToFloat(double value, float& out) noexcept {
  const double magnitude = std::fabs(value);
  if (magnitude >= LARGEST_FLOAT || (magnitude != 0 && magnitude <= SMALLEST_NORMAL_FLOAT)) {
    return ORVEX_OVERFLOW;
  }
  out = static_cast<float>(value);
  return ORVEX_OK;
}

}  // namespace ORVEX::Conversion
