// Decimal text to binary floating point (zqt/base/decimal_to_binary.h).
//
// The digits are scaled by at most two entries of the power table; each
// product is rounded to a 64-bit fraction. For a power of ten from 10^1 to
// 10^27 the one product is exact and its lower half serves as sticky bit;
// otherwise the 64-bit result is within kScaledError units of the exact
// value. The result is rounded from both ends of that interval; when the two
// ends round differently, the exact value is compared with the midpoint of
// the two candidates in big-integer arithmetic.
#include "zqt/base/decimal_to_binary.h"

#include <bit>
#include <cstdint>

#include "zqt/base/wide_arithmetic.h"

namespace zqtc::impl {

namespace {

constexpr ten_power kTenPowers[ten_power_count] = {
    {0xa000000000000000, 4},      // 10^1
    {0xc800000000000000, 7},      // 10^2
    {0xfa00000000000000, 10},     // 10^3
    {0x9c40000000000000, 14},     // 10^4
    {0xc350000000000000, 17},     // 10^5
    {0xf424000000000000, 20},     // 10^6
    {0x9896800000000000, 24},     // 10^7
    {0xbebc200000000000, 27},     // 10^8
    {0xee6b280000000000, 30},     // 10^9
    {0x9502f90000000000, 34},     // 10^10
    {0xba43b74000000000, 37},     // 10^11
    {0xe8d4a51000000000, 40},     // 10^12
    {0x9184e72a00000000, 44},     // 10^13
    {0xb5e620f480000000, 47},     // 10^14
    {0xe35fa931a0000000, 50},     // 10^15
    {0x8e1bc9bf04000000, 54},     // 10^16
    {0xb1a2bc2ec5000000, 57},     // 10^17
    {0xde0b6b3a76400000, 60},     // 10^18
    {0x8ac7230489e80000, 64},     // 10^19
    {0xad78ebc5ac620000, 67},     // 10^20
    {0xd8d726b7177a8000, 70},     // 10^21
    {0x878678326eac9000, 74},     // 10^22
    {0xa968163f0a57b400, 77},     // 10^23
    {0xd3c21bcecceda100, 80},     // 10^24
    {0x84595161401484a0, 84},     // 10^25
    {0xa56fa5b99019a5c8, 87},     // 10^26
    {0xcecb8f27f4200f3a, 90},     // 10^27
    {0xd0cf4b50cfe20766, 183},    // 10^55
    {0xd2d80db02aabd62c, 276},    // 10^83
    {0xd4e5e2cdc1d1ea96, 369},    // 10^111
    {0xd6f8d7509292d603, 462},    // 10^139
    {0xd910f7ff28069da4, 555},    // 10^167
    {0xdb2e51bfe9d0696a, 648},    // 10^195
    {0xdd50f1996b947519, 741},    // 10^223
    {0xdf78e4b2bd342cf7, 834},    // 10^251
    {0xe1a63853bbd26451, 927},    // 10^279
    {0xe3d8f9e563a198e5, 1020},   // 10^307
    {0xfd87b5f28300ca0e, -93},    // 10^-28
    {0xfb158592be068d2f, -186},   // 10^-56
    {0xf8a95fcf88747d94, -279},   // 10^-84
    {0xf64335bcf065d37d, -372},   // 10^-112
    {0xf3e2f893dec3f126, -465},   // 10^-140
    {0xf18899b1bc3f8ca2, -558},   // 10^-168
    {0xef340a98172aace5, -651},   // 10^-196
    {0xece53cec4a314ebe, -744},   // 10^-224
    {0xea9c227723ee8bcb, -837},   // 10^-252
    {0xe858ad248f5c22ca, -930},   // 10^-280
    {0xe61acf033d1a45df, -1023},  // 10^-308
    {0xe3e27a444d8d98b8, -1116},  // 10^-336
    {0xe1afa13afbd14d6e, -1209},  // 10^-364
};

constexpr int kMaxDigits = 15;
// Exponent digits stop accumulating beyond this; any larger exponent is an
// infinity or a zero all the same.
constexpr std::int64_t kExponentCap = 100000000;
// The first significant digit's decimal exponent outside [min, max] gives a
// zero or an infinity without conversion.
constexpr std::int64_t kMaxFirstExponent = 308;
constexpr std::int64_t kMinFirstExponent = -324;
// Entry kHighPositive + k stands for 10^(28k - 1), kHighNegative + k for
// 10^(-28k); entry l - 1 for 10^l (l = 1 to 27).
constexpr int kHighPositive = 25;
constexpr int kHighNegative = 36;
constexpr int kMaxHighPositive = 11;
constexpr int kMaxHighNegative = 13;
// Bound of the error of a scaled fraction in units of its last bit: each
// inexact table entry and each rounded product adds at most 2^-64 of
// relative error, and at most three of them take part.
constexpr std::uint64_t kScaledError = 4;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// An IEEE 754 binary format.
struct binary_format {
  int significand_bits;  // hidden bit included
  int exponent_bits;
  int bias;
};
constexpr binary_format kBinary64{53, 11, 1023};
constexpr binary_format kBinary32{24, 8, 127};

// A value fraction * 2^(exponent - 64) with the fraction normalised. With
// error 0 the value is exact, plus a part below the last bit when sticky is
// set; otherwise the value lies within `error` units of the fraction.
struct scaled {
  std::uint64_t fraction;
  std::int32_t exponent;
  bool sticky;
  std::uint64_t error;
};

// Multiplies by a table entry: the 128-bit product, normalised to its top
// 64 bits. Returns the lower 64 bits that the fraction dropped.
std::uint64_t multiply(scaled& v, const ten_power& p) noexcept {
  std::uint64_t high = 0;
  std::uint64_t low = mul_64x64_128(v.fraction, p.fraction, high);
  int shift = 0;
  if ((high & kTopBit) == 0) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    shift = 1;
  }
  v.fraction = high;
  v.exponent += p.exponent - shift;
  return low;
}

// Multiplies and rounds the fraction to nearest, ties to even. A carry out
// of an all-ones fraction leaves the top bit alone set, one binary place up.
void multiply_rounded(scaled& v, const ten_power& p) noexcept {
  const std::uint64_t low = multiply(v, p);
  if ((low & kTopBit) != 0 && ((v.fraction & 1) != 0 || (low << 1) != 0)) {
    if (++v.fraction == 0) {
      v.fraction = kTopBit;
      ++v.exponent;
    }
  }
}

// Scales v by 10^x for x in [-338, 308] (the range the reading step lets
// through).
void scale(scaled& v, std::int32_t x) noexcept {
  if (x == 0) return;
  if (x > 0 && x <= 27) {
    v.sticky = multiply(v, kTenPowers[x - 1]) != 0;
    return;
  }
  std::int32_t high = 0;
  std::int32_t low = 0;
  if (x > 0) {
    for (low = x + 1; low > 27; low -= 28) ++high;
    while (high > 0) {
      const std::int32_t k = high < kMaxHighPositive ? high : kMaxHighPositive;
      high -= k;
      multiply_rounded(v, kTenPowers[kHighPositive + k]);
    }
  } else {
    high = (-x - 1) / 28 + 1;
    low = x + 28 * high;
    while (high > 0) {
      const std::int32_t k = high < kMaxHighNegative ? high : kMaxHighNegative;
      high -= k;
      multiply_rounded(v, kTenPowers[kHighNegative + k]);
    }
  }
  if (low > 0) multiply_rounded(v, kTenPowers[low - 1]);
  v.error = kScaledError;
}

constexpr std::uint64_t infinity_bits(const binary_format& f) noexcept {
  return ((std::uint64_t{1} << f.exponent_bits) - 1) << (f.significand_bits - 1);
}

// The bits (without sign) of fraction * 2^(exponent - 64), plus a part
// below the last bit when sticky, rounded to nearest with ties to even:
// subnormal below the normal range, the infinity above it.
std::uint64_t round_to(const binary_format& f, std::uint64_t fraction, std::int32_t exponent,
                       bool sticky) noexcept {
  const std::int32_t min_normal = 2 - f.bias;
  std::int64_t shift = 64 - f.significand_bits;
  std::uint64_t exponent_part = 0;
  if (exponent >= min_normal) {
    exponent_part = static_cast<std::uint64_t>(exponent - min_normal) << (f.significand_bits - 1);
  } else {
    shift += min_normal - exponent;
    if (shift > 64) return 0;  // below half the smallest subnormal
  }
  std::uint64_t significand = shift == 64 ? 0 : fraction >> shift;
  const std::uint64_t guard = std::uint64_t{1} << (shift - 1);
  if ((fraction & guard) != 0 &&
      ((fraction & (guard - 1)) != 0 || sticky || (significand & 1) != 0)) {
    ++significand;  // a carry runs on into the exponent field, as it should
  }
  const std::uint64_t bits = exponent_part + significand;
  return bits < infinity_bits(f) ? bits : infinity_bits(f);
}

// An unsigned integer of up to kLimbs 64-bit limbs, least significant first.
// The largest number the midpoint test forms has about 850 bits: 5^338
// times a 55-bit midpoint.
class big_integer {
 public:
  explicit big_integer(std::uint64_t v) noexcept : limbs_{v}, size_(1) {}

  void multiply(std::uint64_t factor) noexcept {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const uint128 product = static_cast<uint128>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<std::uint64_t>(product);
      carry = static_cast<std::uint64_t>(product >> 64);
    }
    if (carry != 0 && size_ < kLimbs) limbs_[size_++] = carry;
  }

  void multiply_by_power_of_five(std::int32_t k) noexcept {
    constexpr std::uint64_t kFiveTo27 = 7450580596923828125u;
    for (; k >= 27; k -= 27) multiply(kFiveTo27);
    std::uint64_t rest = 1;
    for (; k > 0; --k) rest *= 5;
    multiply(rest);
  }

  void shift_left(std::int32_t bits) noexcept {
    const int limbs = bits / 64;
    const int rest = bits % 64;
    int top = size_ + limbs + (rest != 0 ? 1 : 0);
    if (top > kLimbs) top = kLimbs;
    for (int i = top - 1; i >= 0; --i) {
      const int from = i - limbs;
      std::uint64_t v = from >= 0 && from < size_ ? limbs_[from] << rest : 0;
      if (rest != 0 && from - 1 >= 0 && from - 1 < size_) v |= limbs_[from - 1] >> (64 - rest);
      limbs_[i] = v;
    }
    size_ = top;
    while (size_ > 1 && limbs_[size_ - 1] == 0) --size_;
  }

  // Negative, zero or positive as a is below, equal to or above b.
  friend int compare(const big_integer& a, const big_integer& b) noexcept {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  static constexpr int kLimbs = 18;
  std::uint64_t limbs_[kLimbs];
  int size_;
};

// The sign of digits * 10^x - midpoint * 2^k, computed exactly.
int compare_exact(std::uint64_t digits, std::int32_t x, std::uint64_t midpoint,
                  std::int32_t k) noexcept {
  big_integer lhs(digits);
  big_integer rhs(midpoint);
  std::int32_t lhs_twos = 0;
  std::int32_t rhs_twos = k;
  if (x >= 0) {
    lhs.multiply_by_power_of_five(x);
    lhs_twos = x;
  } else {
    rhs.multiply_by_power_of_five(-x);
    rhs_twos = k - x;
  }
  if (lhs_twos > rhs_twos) {
    lhs.shift_left(lhs_twos - rhs_twos);
  } else {
    rhs.shift_left(rhs_twos - lhs_twos);
  }
  return compare(lhs, rhs);
}

// The bits (without sign) of digits * 10^x rounded correctly, for digits
// not 0 and x in [-338, 308].
std::uint64_t digits_to_bits(const binary_format& f, std::uint64_t digits,
                             std::int32_t x) noexcept {
  const int length = 64 - std::countl_zero(digits);
  scaled v{digits << (64 - length), length, false, 0};
  scale(v, x);
  if (v.error == 0) return round_to(f, v.fraction, v.exponent, v.sticky);

  std::uint64_t low = v.fraction - v.error;
  std::int32_t low_exponent = v.exponent;
  if ((low & kTopBit) == 0) {
    low <<= 1;
    --low_exponent;
  }
  std::uint64_t high = v.fraction + v.error;
  std::int32_t high_exponent = v.exponent;
  bool high_sticky = false;
  if (high < v.fraction) {  // past 2^64
    high_sticky = (high & 1) != 0;
    high = (high >> 1) | kTopBit;
    ++high_exponent;
  }
  const std::uint64_t below = round_to(f, low, low_exponent, false);
  if (below == round_to(f, high, high_exponent, high_sticky)) return below;

  // The interval holds the midpoint between `below` and the next value up:
  // (2m + 1) * 2^(q - 1) for below = m * 2^q.
  const int fraction_bits = f.significand_bits - 1;
  const std::uint64_t field = below >> fraction_bits;
  std::uint64_t m = below & ((std::uint64_t{1} << fraction_bits) - 1);
  std::int32_t q = 1 - f.bias - fraction_bits;
  if (field != 0) {
    m |= std::uint64_t{1} << fraction_bits;
    q += static_cast<std::int32_t>(field) - 1;
  }
  const int order = compare_exact(digits, x, 2 * m + 1, q - 1);
  if (order > 0 || (order == 0 && (below & 1) != 0)) return below + 1;
  return below;
}

bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') <= 9; }

// Reads `text` as the header says and returns the bits of its value in
// format f, sign included.
std::uint64_t text_to_bits(const binary_format& f, const char* text) noexcept {
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const std::uint64_t sign =
      negative ? std::uint64_t{1} << (f.significand_bits - 1 + f.exponent_bits) : 0;

  std::uint64_t digits = 0;
  int count = 0;
  std::int64_t x = 0;  // decimal exponent of the last stored digit
  bool point = false;
  for (;; ++p) {
    if (*p == '.') {
      if (point) break;
      point = true;
      continue;
    }
    if (!is_digit(*p)) break;
    if (count == kMaxDigits) {
      if (!point) ++x;
      continue;
    }
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (digit != 0 || count != 0) {
      digits = digits * 10 + digit;
      ++count;
    }
    if (point) --x;
  }
  if (count == 0) return sign;

  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool negative_exponent = false;
    if (*q == '+' || *q == ' ' || *q == '-') negative_exponent = *q++ == '-';
    std::int64_t e = 0;
    for (; is_digit(*q); ++q) {
      if (e < kExponentCap) e = e * 10 + (*q - '0');
    }
    x += negative_exponent ? -e : e;
  }

  const std::int64_t first = x + count - 1;
  if (first > kMaxFirstExponent) return sign | infinity_bits(f);
  if (first < kMinFirstExponent) return sign;
  return sign | digits_to_bits(f, digits, static_cast<std::int32_t>(x));
}

}  // namespace

const ten_power* ten_power_table() noexcept { return kTenPowers; }

double text_to_double(const char* text) noexcept {
  return std::bit_cast<double>(text_to_bits(kBinary64, text));
}

float text_to_float(const char* text) noexcept {
  return std::bit_cast<float>(static_cast<std::uint32_t>(text_to_bits(kBinary32, text)));
}

}  // namespace zqtc::impl
