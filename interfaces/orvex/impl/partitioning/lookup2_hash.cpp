#include "interfaces/orvex/impl/partitioning/lookup2_hash.h"

namespace support {
namespace {

constexpr std::uint32_t GOLDEN_RATIO = 0x9E3779B9u;

// clang-format off
void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) noexcept {
  a -= b; a -= c; a ^= c >> 13;
  b -= c; b -= a; b ^= a << 8;
  c -= a; c -= b; c ^= b >> 13;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 16;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 3;
  b -= c; b -= a; b ^= a << 10;
  c -= a; c -= b; c ^= b >> 15;
}
// clang-format on

std::uint32_t word(const std::uint8_t* k) noexcept {
  return k[0] | (std::uint32_t{k[1]} << 8) | (std::uint32_t{k[2]} << 16) |
         (std::uint32_t{k[3]} << 24);
}

}  // namespace

std::uint32_t computeLookup2Hash(const void* bytes, std::size_t length) {
  const auto* k = static_cast<const std::uint8_t*>(bytes);
  std::uint32_t a = GOLDEN_RATIO;
  std::uint32_t b = GOLDEN_RATIO;
  std::uint32_t c = 0;
  if (k == nullptr) length = 0;
  std::size_t left = length;
  for (; left >= 12; left -= 12, k += 12) {
    a += word(k);
    b += word(k + 4);
    c += word(k + 8);
    mix(a, b, c);
  }
  c += static_cast<std::uint32_t>(length);
  // The last 11 bytes at most; the lowest byte of c holds the length.
  // clang-format off
  switch (left) {
    case 11: c += std::uint32_t{k[10]} << 24; [[fallthrough]];
    case 10: c += std::uint32_t{k[9]} << 16; [[fallthrough]];
    case 9: c += std::uint32_t{k[8]} << 8; [[fallthrough]];
    case 8: b += std::uint32_t{k[7]} << 24; [[fallthrough]];
    case 7: b += std::uint32_t{k[6]} << 16; [[fallthrough]];
    case 6: b += std::uint32_t{k[5]} << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += std::uint32_t{k[3]} << 24; [[fallthrough]];
    case 3: a += std::uint32_t{k[2]} << 16; [[fallthrough]];
    case 2: a += std::uint32_t{k[1]} << 8; [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
  }
  // clang-format on
  mix(a, b, c);
  return c;
}

}  // namespace support
