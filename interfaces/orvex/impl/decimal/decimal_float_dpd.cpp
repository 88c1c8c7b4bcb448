// Re-encoding between binary integer decimal and densely packed decimal.
//
// A DPD number is the sign, a five-bit combination field holding the top
// two exponent bits and the leading digit, the exponent continuation, and
// declets of three digits each (5 for decimal64, 11 for decimal128). The
// declet mapping is the standard's, built at compile time in both
// directions: 1000 values to their canonical declets, and every one of the
// 1024 declet patterns to its value.
#include <array>
#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"

namespace ORVEX {
namespace {

using DecimalArithmetic::highOf;
using DecimalArithmetic::lowOf;
using DecimalArithmetic::toWide;
using DecimalArithmetic::uint128;

// The canonical declet of the three digits of n (0-999).
constexpr std::uint32_t encodeDeclet(std::uint32_t n) noexcept {
  const std::uint32_t d1 = n / 100, d2 = n / 10 % 10, d3 = n % 10;
  const std::uint32_t large = (d1 >= 8 ? 4u : 0u) | (d2 >= 8 ? 2u : 0u) | (d3 >= 8 ? 1u : 0u);
  // The low bit of each digit, and the two bits above it (digits below 8).
  const std::uint32_t b1 = d1 & 1, b2 = d2 & 1, b3 = d3 & 1;
  const std::uint32_t h2 = (d2 >> 1) & 3, h3 = (d3 >> 1) & 3;
  switch (large) {
    case 0:  // pqr = d1, stu = d2, v = 0, wxy = d3
      return (d1 << 7) | (d2 << 4) | d3;
    case 1:  // d3 large: wxy = 00 and its low bit
      return (d1 << 7) | (d2 << 4) | 0x8 | b3;
    case 2:  // d2 large: st = high bits of d3, u = low bit of d2, wx = 01
      return (d1 << 7) | (h3 << 5) | (b2 << 4) | 0x8 | 0x2 | b3;
    case 3:  // d2 and d3 large: st = 10, wx = 11
      return (d1 << 7) | (0x2 << 5) | (b2 << 4) | 0xE | b3;
    case 4:  // d1 large: pq = high bits of d3, r = low bit of d1, wx = 10
      return (h3 << 8) | (b1 << 7) | (d2 << 4) | 0x8 | 0x4 | b3;
    case 5:  // d1 and d3 large: pq = high bits of d2, st = 01, wx = 11
      return (h2 << 8) | (b1 << 7) | (0x1 << 5) | (b2 << 4) | 0xE | b3;
    case 6:  // d1 and d2 large: pq = high bits of d3, st = 00, wx = 11
      return (h3 << 8) | (b1 << 7) | (b2 << 4) | 0xE | b3;
    default:  // all three large: pq = 00, st = 11, wx = 11
      return (b1 << 7) | (0x3 << 5) | (b2 << 4) | 0xE | b3;
  }
}

// The value (0-999) of any declet pattern.
constexpr std::uint32_t decodeDeclet(std::uint32_t declet) noexcept {
  const std::uint32_t pqr = (declet >> 7) & 7, stu = (declet >> 4) & 7, wxy = declet & 7;
  const std::uint32_t pq = (declet >> 8) & 3, st = (declet >> 5) & 3;
  const std::uint32_t r = (declet >> 7) & 1, u = (declet >> 4) & 1, y = declet & 1;
  std::uint32_t d1, d2, d3;
  if ((declet & 0x8) == 0) {
    d1 = pqr, d2 = stu, d3 = wxy;
  } else {
    switch ((declet >> 1) & 3) {
      case 0:
        d1 = pqr, d2 = stu, d3 = 8 + y;
        break;
      case 1:
        d1 = pqr, d2 = 8 + u, d3 = (st << 1) | y;
        break;
      case 2:
        d1 = 8 + r, d2 = stu, d3 = (pq << 1) | y;
        break;
      default:
        switch (st) {
          case 0:
            d1 = 8 + r, d2 = 8 + u, d3 = (pq << 1) | y;
            break;
          case 1:
            d1 = 8 + r, d2 = (pq << 1) | u, d3 = 8 + y;
            break;
          case 2:
            d1 = pqr, d2 = 8 + u, d3 = 8 + y;
            break;
          default:
            d1 = 8 + r, d2 = 8 + u, d3 = 8 + y;
            break;
        }
    }
  }
  return d1 * 100 + d2 * 10 + d3;
}

constexpr auto DECLET_OF = [] {
  std::array<std::uint16_t, 1000> t{};
  for (std::uint32_t n = 0; n < 1000; ++n) t[n] = static_cast<std::uint16_t>(encodeDeclet(n));
  return t;
}();

constexpr auto VALUE_OF = [] {
  std::array<std::uint16_t, 1024> t{};
  for (std::uint32_t d = 0; d < 1024; ++d) t[d] = static_cast<std::uint16_t>(decodeDeclet(d));
  return t;
}();

static_assert(VALUE_OF[DECLET_OF[999]] == 999 && VALUE_OF[DECLET_OF[888]] == 888);

// The declets of the low `count` groups of three digits of c, lowest
// group in the lowest bits; c is split into 64-bit parts of 18 digits so
// that the divisions by 1000 stay 64-bit.
uint128 packDeclets(uint128 c, int count) noexcept {
  uint128 out = 0;
  int shift = 0;
  constexpr std::uint64_t E18 = 1000000000000000000ull;
  std::uint64_t part = lowOf(c % E18);
  std::uint64_t upper = static_cast<std::uint64_t>(c / E18);
  for (int i = 0; i < count; ++i) {
    if (i == 6) part = upper;
    out |= static_cast<uint128>(DECLET_OF[part % 1000]) << shift;
    part /= 1000;
    shift += 10;
  }
  return out;
}

// The value of `count` declets, lowest declet in the lowest bits.
uint128 unpackDeclets(uint128 bits, int count) noexcept {
  uint128 value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value * 1000 + VALUE_OF[static_cast<std::uint32_t>(bits >> (10 * i)) & 0x3FF];
  }
  return value;
}

// ---- One routine for both widths ----

struct Format {
  int declets;             // 5 or 11
  int continuationBits;    // exponent continuation: 8 or 12
  int payloadBits;         // the trailing field: 50 or 110
  uint128 maxCoefficient;  // 10^16 - 1 or 10^34 - 1
  uint128 maxPayload;      // 10^15 - 1 or 10^33 - 1
  uint128 leadingUnit;     // 10^15 or 10^33
};

constexpr Format FORMAT64 = {5,
                             8,
                             50,
                             DecimalArithmetic::pow10(16) - 1,
                             DecimalArithmetic::pow10(15) - 1,
                             DecimalArithmetic::pow10(15)};
constexpr Format FORMAT128 = {11,
                              12,
                              110,
                              DecimalArithmetic::pow10(34) - 1,
                              DecimalArithmetic::pow10(33) - 1,
                              DecimalArithmetic::pow10(33)};

// A number as a 128-bit word of `width` bits (64 or 128): the sign at the
// top, then the five combination bits.
struct Word {
  uint128 bits;
  int width;
  uint128 top(int n) const noexcept { return bits >> (width - n); }
  bool negative() const noexcept { return top(1) != 0; }
  std::uint32_t combination() const noexcept { return static_cast<std::uint32_t>(top(6) & 0x1F); }
  uint128 signBit() const noexcept { return negative() ? uint128{1} << (width - 1) : 0; }
  uint128 low(int n) const noexcept { return bits & ((uint128{1} << n) - 1); }
};

// An infinity (canonical: only sign and 11110) or a NaN (sign, 11111, the
// signalling bit and the trailing field re-encoded by `payload`) in the
// other encoding; false for a finite number.
template <class Payload>
bool reencodeSpecial(const Word w, const Format& f, Payload payload, uint128& out) noexcept {
  const std::uint32_t g = w.combination();
  if ((g & 0x1E) != 0x1E) return false;
  out = w.signBit() | (uint128{g} << (w.width - 6));
  if (g == 0x1F) out |= (w.bits & (uint128{1} << (w.width - 7))) | payload(w.low(f.payloadBits));
  return true;
}

uint128 bidToDpd(const Word w, const Format& f) noexcept {
  const int exponentBits = f.continuationBits + 2;
  const std::uint32_t g = w.combination();
  const uint128 sign = w.signBit();
  uint128 special = 0;
  const auto payloadAsDeclets = [&f](uint128 payload) {
    return packDeclets(payload > f.maxPayload ? 0 : payload, f.declets);
  };
  if (reencodeSpecial(w, f, payloadAsDeclets, special)) return special;
  std::uint32_t exponent;
  uint128 coefficient;
  if ((g & 0x18) == 0x18) {  // large form: 100 and the trailing bits
    exponent = static_cast<std::uint32_t>((w.bits >> (w.width - 3 - exponentBits)) &
                                          ((uint128{1} << exponentBits) - 1));
    coefficient = (uint128{4} << (w.width - 3 - exponentBits)) | w.low(w.width - 3 - exponentBits);
  } else {
    exponent = static_cast<std::uint32_t>((w.bits >> (w.width - 1 - exponentBits)) &
                                          ((uint128{1} << exponentBits) - 1));
    coefficient = w.low(w.width - 1 - exponentBits);
  }
  if (coefficient > f.maxCoefficient) coefficient = 0;
  const auto leading = static_cast<std::uint32_t>(coefficient / f.leadingUnit);
  const uint128 rest = coefficient % f.leadingUnit;
  const std::uint32_t exponentTop = exponent >> f.continuationBits;
  const std::uint32_t combination =
      leading < 8 ? (exponentTop << 3) | leading : 0x18 | (exponentTop << 1) | (leading & 1);
  const uint128 continuation = exponent & ((1u << f.continuationBits) - 1);
  return sign | (uint128{combination} << (w.width - 6)) |
         (continuation << (w.width - 6 - f.continuationBits)) | packDeclets(rest, f.declets);
}

uint128 dpdToBid(const Word w, const Format& f, bool largeFormAllowed) noexcept {
  const int exponentBits = f.continuationBits + 2;
  const std::uint32_t g = w.combination();
  const uint128 sign = w.signBit();
  uint128 special = 0;
  const auto payloadOfDeclets = [&f](uint128 bits) { return unpackDeclets(bits, f.declets); };
  if (reencodeSpecial(w, f, payloadOfDeclets, special)) return special;
  const std::uint32_t exponentTop = (g & 0x18) == 0x18 ? (g >> 1) & 3 : g >> 3;
  const std::uint32_t leading = (g & 0x18) == 0x18 ? 8 + (g & 1) : g & 7;
  const auto continuation = static_cast<std::uint32_t>(
      (w.bits >> (w.width - 6 - f.continuationBits)) & ((1u << f.continuationBits) - 1));
  const uint128 exponent = (exponentTop << f.continuationBits) | continuation;
  const uint128 coefficient =
      leading * f.leadingUnit + unpackDeclets(w.low(f.payloadBits), f.declets);
  const int smallCoefficientBits = w.width - 1 - exponentBits;
  if (largeFormAllowed && coefficient >> smallCoefficientBits != 0) {
    const int largeBits = w.width - 3 - exponentBits;
    return sign | (uint128{3} << (w.width - 3)) | (exponent << largeBits) |
           (coefficient & ((uint128{1} << largeBits) - 1));
  }
  return sign | (exponent << smallCoefficientBits) | coefficient;
}

Word word128(const Decimal128& v) noexcept { return {toWide(v.high, v.low), 128}; }
Decimal128 decimal128Of(uint128 bits) noexcept { return {lowOf(bits), highOf(bits)}; }

}  // namespace

std::uint64_t decFloat64BidToDpd(std::uint64_t bid) noexcept {
  return lowOf(bidToDpd({bid, 64}, FORMAT64));
}

std::uint64_t decFloat64DpdToBid(std::uint64_t dpd) noexcept {
  return lowOf(dpdToBid({dpd, 64}, FORMAT64, true));
}

Decimal128 decFloat128BidToDpd(const Decimal128& bid) noexcept {
  return decimal128Of(bidToDpd(word128(bid), FORMAT128));
}

Decimal128 decFloat128DpdToBid(const Decimal128& dpd) noexcept {
  return decimal128Of(dpdToBid(word128(dpd), FORMAT128, false));
}

}  // namespace ORVEX
