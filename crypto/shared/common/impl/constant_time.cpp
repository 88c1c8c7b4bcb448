#include "crypto/shared/common/constant_time.h"

#include <cstdint>

namespace Crypto {

bool isEqualInConstantTime(const void* own, std::size_t ownLength, const void* given,
                           std::size_t givenLength) noexcept {
  const auto* a = static_cast<const std::uint8_t*>(own);
  // A second range of another length is not read: the own bytes stand in
  // for it, and the lengths' difference decides.
  const auto* b = givenLength == ownLength ? static_cast<const std::uint8_t*>(given) : a;
  std::size_t difference = givenLength ^ ownLength;
  for (std::size_t i = 0; i < ownLength; ++i) {
    difference |= static_cast<std::size_t>(a[i] ^ b[i]);
    // Keeps the compiler from leaving the loop early once a bit is set.
    __asm__("" : "+r"(difference));
  }
  return difference == 0;
}

}  // namespace Crypto
