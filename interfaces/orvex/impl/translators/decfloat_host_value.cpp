#include "interfaces/orvex/impl/translators/decfloat_host_value.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"

namespace ORVEX::Conversion {
namespace {

void canonicalize(Decimal128& d) noexcept {
  if (d.isNullMarker()) return;
  // 10^34 as its two coefficient words.
  constexpr std::uint64_t LIMIT_HIGH = 0x1ED09BEAD87C0ull;
  constexpr std::uint64_t LIMIT_LOW = 0x378D8E6400000000ull;
  const std::uint64_t high = d.high & Decimal128::COEFFICIENT_HIGH_MASK;
  const bool tooLarge = high > LIMIT_HIGH || (high == LIMIT_HIGH && d.low >= LIMIT_LOW);
  if (d.exponentField() >= 0x3000 || tooLarge) {
    d.low = 0;
    d.high = (d.high & Decimal128::SIGN_BIT) | Decimal128::ZERO_HIGH;
  }
}

}  // namespace

bool readDecFloatHostValue(const std::uint8_t* bytes, std::int64_t length, bool intel,
                           bool canonical, Decimal128& out) noexcept {
  if (length == 16 && intel) {
    std::memcpy(&out.low, bytes, 8);
    std::memcpy(&out.high, bytes + 8, 8);
    if (canonical) canonicalize(out);
    return true;
  }
  ORVEX_Retcode decoded;
  if (length == 16) {
    decoded = Decimal128::fromIBMDecFloat128(out, bytes);
  } else {
    decoded = intel ? Decimal128::fromIntelDecFloat64(out, bytes)
                    : Decimal128::fromIBMDecFloat64(out, bytes);
  }
  return decoded == ORVEX_OK;
}

bool decFloatHostValue(std::int32_t hostType, const void* data, std::int64_t length,
                       Decimal128& out) noexcept {
  if (length != 8 && length != 16) return false;
  readDecFloatHostValue(static_cast<const std::uint8_t*>(data), length,
                        hostType == ORVEX_HOSTTYPE_DECFLOAT_INTEL, false, out);
  return true;
}

}  // namespace ORVEX::Conversion
