// Digit generation for doubles: the value is scaled by a power of ten, in
// double arithmetic, to an integer of 15 to 17 digits whose decimal digits
// are the digits of the value.
#include "zqt/base/double_digits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zqtc::impl {
namespace {

constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 51;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
constexpr unsigned kExponentAllOnes = 0x7FF;

// 2^-1074 * 10^324, the smallest subnormal scaled to an integer digit.
constexpr double kSubnormalScale = 4.940656458412465;
constexpr double kLog10Of2 = 0.3010299956639812;

char* put_text(const char* text, char* buffer) {
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return buffer;
}

// 5^-k in double arithmetic: 5^|k| by repeated squaring, then its
// reciprocal when k is positive.
double five_to_minus(int k) {
  double power = 1.0;
  double square = 5.0;
  for (unsigned n = static_cast<unsigned>(k < 0 ? -k : k); n != 0; n >>= 1) {
    if ((n & 1) != 0) power *= square;
    if (n > 1) square *= square;
  }
  return k > 0 ? 1.0 / power : power;
}

// Writes the decimal digits of t (not 0) into `out` and returns their count.
int decimal_digits(std::uint64_t t, char (&out)[20]) {
  char reversed[20];
  int n = 0;
  for (; t != 0; t /= 10) reversed[n++] = static_cast<char>('0' + t % 10);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

}  // namespace

char* double_to_digits(double value, int digits, int& exponent, bool& negative, char* buffer,
                       std::size_t size) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto field = static_cast<unsigned>((bits >> 52) & kExponentAllOnes);
  const std::uint64_t fraction = bits & kFractionMask;
  negative = (bits >> 63) != 0;
  exponent = 0;
  if (size < 2) return nullptr;

  if (field == kExponentAllOnes) {
    if (size < 5) return nullptr;
    if ((fraction & kQuietBit) != 0) return put_text("QNaN", buffer);
    if (fraction != 0) return put_text("SNaN", buffer);
    return put_text(size < 9 ? "Inf" : "Infinity", buffer);
  }

  std::uint64_t t = 0;
  int scale = 0;  // the decimal exponent of the last digit of t
  if (field == 0) {
    if (fraction == 0) return put_text("0", buffer);
    t = static_cast<std::uint64_t>(static_cast<double>(fraction) * kSubnormalScale);
    if (t == 0) return put_text("0", buffer);
    scale = -324;
  } else {
    const int e2 = static_cast<int>(field) - 1075;
    const int k = static_cast<int>(e2 * kLog10Of2);
    const double f = five_to_minus(k);
    // The product stays below 10 * 2^53 for every normal value, well inside
    // the range of the conversion.
    t = static_cast<std::uint64_t>(std::ldexp(1.0, e2 - k) * f *
                                   static_cast<double>(fraction + kHiddenBit));
    scale = k;
  }

  char all[20];
  const int count = decimal_digits(t, all);
  exponent = scale + count;
  const auto copied = static_cast<std::size_t>(std::clamp(digits, 0, count));
  const std::size_t kept = std::min(copied, size - 1);
  std::memcpy(buffer, all, kept);
  buffer[kept] = '\0';
  return buffer;
}

}  // namespace zqtc::impl
