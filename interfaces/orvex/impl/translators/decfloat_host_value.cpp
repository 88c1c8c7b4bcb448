#include "interfaces/orvex/impl/translators/decfloat_host_value.h"

#include <cstring>

namespace ORVEX::Conversion {
namespace {

void canonicalize(Decimal128& d) noexcept {
  if (d.isNullMarker()) return;
  constexpr unsigned __int128 LIMIT =
      static_cast<unsigned __int128>(10000000000000000000ull) * 1000000000000000ull;  // 10^34
  const unsigned __int128 coefficient =
      (static_cast<unsigned __int128>(d.high & Decimal128::COEFFICIENT_HIGH_MASK) << 64) | d.low;
  if (d.exponentField() >= 0x3000 || coefficient >= LIMIT) {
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

}  // namespace ORVEX::Conversion
