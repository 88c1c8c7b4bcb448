#include "zqt/base/double_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using zqtc::impl::double_to_digits;

struct Digits {
  bool returned = false;  // false when the function returned nullptr
  std::string text;
  int exponent = 0;
  bool negative = false;
};

// Calls double_to_digits with a buffer of `size` bytes inside a larger
// area, and checks that nothing beyond the buffer was written.
Digits digits_of(double x, int wanted = 17, std::size_t size = 32) {
  char area[64];
  std::memset(area, '#', sizeof area);
  Digits d;
  d.exponent = 12345;
  char* r = double_to_digits(x, wanted, d.exponent, d.negative, area, size);
  for (std::size_t i = size; i < sizeof area; ++i) EXPECT_EQ(area[i], '#') << "byte " << i;
  if (r != nullptr) {
    EXPECT_EQ(r, area);
    d.returned = true;
    d.text = r;
  } else {
    EXPECT_EQ(area[0], '#') << "written although nothing was returned";
  }
  return d;
}

// The exact decimal expansion of |x| (glibc's printf is exact at any
// precision): 41 significant digits and the exponent E of 0.d1d2... * 10^E.
// Forty digits are far more than needed to cut at 17 without a rounding
// carry from the digits beyond.
struct Exact {
  std::string digits;
  int exponent;
};

Exact exact_digits(double x) {
  char text[80];
  std::snprintf(text, sizeof text, "%.40e", std::fabs(x));
  Exact e;
  e.digits.assign(1, text[0]);
  e.digits.append(text + 2, 40);
  e.exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  return e;
}

// Compares the digits with the exact expansion at the scale of their last
// digit: returns (digits as an integer) - (exact value at that scale, cut).
// Sets `exact_there` when the exact expansion ends at that scale.
std::int64_t units_off(double x, const Digits& d, bool* exact_there = nullptr) {
  const Exact e = exact_digits(x);
  const int n = static_cast<int>(d.text.size());
  const int length = e.exponent - (d.exponent - n);  // exact digits down to that scale
  EXPECT_TRUE(length >= n - 1 && length <= n + 1)
      << x << ": exponent " << d.exponent << ", exact " << e.exponent;
  if (length < 1 || length > 18) return std::numeric_limits<std::int64_t>::max();
  if (exact_there != nullptr) {
    *exact_there =
        e.digits.find_first_not_of('0', static_cast<std::size_t>(length)) == std::string::npos;
  }
  return std::stoll(d.text) - std::stoll(e.digits.substr(0, static_cast<std::size_t>(length)));
}

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

TEST(DoubleDigits, LettersForInfinityAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const double quiet = from_bits(0x7FF8000000000000u);
  const double quiet_payload = from_bits(0xFFF8000000000123u);
  const double signalling = from_bits(0x7FF0000000000001u);
  const double signalling_high = from_bits(0x7FF4000000000000u);
  struct Case {
    double x;
    std::size_t size;
    const char* text;  // nullptr: the function returns nullptr
    bool negative;
  } cases[] = {
      {inf, 16, "Infinity", false},    {inf, 9, "Infinity", false},
      {inf, 8, "Inf", false},          {inf, 6, "Inf", false},
      {inf, 5, "Inf", false},          {inf, 4, nullptr, false},
      {-inf, 16, "Infinity", true},    {-inf, 6, "Inf", true},
      {quiet, 16, "QNaN", false},      {quiet, 5, "QNaN", false},
      {quiet, 4, nullptr, false},      {quiet_payload, 16, "QNaN", true},
      {signalling, 16, "SNaN", false}, {signalling_high, 5, "SNaN", false},
      {signalling, 4, nullptr, false}, {inf, 1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << std::bit_cast<std::uint64_t>(c.x) << std::dec
                                    << " size " << c.size);
    const Digits d = digits_of(c.x, 17, c.size);
    EXPECT_EQ(d.returned, c.text != nullptr);
    if (c.text != nullptr) {
      EXPECT_EQ(d.text, c.text);
    }
    EXPECT_EQ(d.exponent, 0);
    EXPECT_EQ(d.negative, c.negative);
  }
}

TEST(DoubleDigits, ZeroAndTooSmallBuffer) {
  Digits d = digits_of(0.0);
  EXPECT_EQ(d.text, "0");
  EXPECT_EQ(d.exponent, 0);
  EXPECT_FALSE(d.negative);

  d = digits_of(-0.0, 17, 2);
  EXPECT_EQ(d.text, "0");
  EXPECT_EQ(d.exponent, 0);
  EXPECT_TRUE(d.negative);

  for (std::size_t size : {0, 1}) {
    d = digits_of(-1.5, 17, size);
    EXPECT_FALSE(d.returned);
    EXPECT_EQ(d.exponent, 0);
    EXPECT_TRUE(d.negative);
  }
}

TEST(DoubleDigits, CountIsCutByWantedDigitsAndBuffer) {
  struct Case {
    double x;
    int wanted;
    std::size_t size;
    const char* text;
    int exponent;
  } cases[] = {
      {1234.5, 3, 32, "123", 4},
      {1234.5, 17, 32, "1234500000000000", 4},
      {1234.5, 17, 5, "1234", 4},  // size - 1 digits
      {1234.5, 0, 32, "", 4},
      {1234.5, -3, 32, "", 4},
      {1.0, 17, 32, "1000000000000000", 1},
      {-1.0, 2, 32, "10", 1},
      {0.5, 17, 32, "500000000000000", 0},
      {0.015625, 17, 32, "1562500000000000", -1},
      {4503599627370496.0, 17, 32, "4503599627370496", 16},    // 2^52
      {18014398509481984.0, 17, 32, "18014398509481984", 17},  // 2^54
      {9999.0, 1, 32, "9", 4},  // cut, not rounded up to "1" with exponent 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " wanted " << c.wanted << " size " << c.size);
    const Digits d = digits_of(c.x, c.wanted, c.size);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.exponent, c.exponent);
    EXPECT_EQ(d.negative, c.x < 0);
  }
}

// Whole numbers below 2^53 and binary fractions whose scaled value is a whole
// number are converted without any rounding: their digits are exactly the
// exact digits, cut.
TEST(DoubleDigits, ExactWhereTheScalingIsExact) {
  std::mt19937_64 rng(1);
  int exact_cases = 0;
  for (int i = 0; i < 20000; ++i) {
    const int bits = 1 + static_cast<int>(rng() % 53);
    const auto whole = static_cast<double>((rng() >> (64 - bits)) | 1);
    const double x = std::ldexp(whole, -static_cast<int>(rng() % 8));
    const Digits d = digits_of(x);
    bool exact_there = false;
    const std::int64_t off = units_off(x, d, &exact_there);
    if (!exact_there) continue;
    ++exact_cases;
    ASSERT_EQ(off, 0) << std::hexfloat << x << ": " << d.text << " e" << d.exponent;
    for (int wanted = 1; wanted <= 17; wanted += 4) {
      EXPECT_EQ(digits_of(x, wanted).text, d.text.substr(0, static_cast<std::size_t>(wanted)));
    }
  }
  EXPECT_GT(exact_cases, 15000);
}

// Between 2^-21 and 2^53 the power of five is exact and only the final
// product is rounded, so the digits are the exact digits cut, or the final
// digit is one higher when the product was rounded up. This rounding is
// kept on purpose: 0.7 gives 7000... although its exact expansion is
// 0.69999999999999995559...
TEST(DoubleDigits, FinalDigitMayBeRoundedUpWhereThePowerIsExact) {
  Digits d = digits_of(0.7);
  EXPECT_EQ(d.text, "700000000000000");
  EXPECT_EQ(d.exponent, 0);
  d = digits_of(0.3);
  EXPECT_EQ(d.text, "3000000000000000");
  EXPECT_EQ(d.exponent, 0);

  std::mt19937_64 rng(2);
  int rounded_up = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t field = 1002 + rng() % (1075 - 1002 + 1);
    const double x = from_bits((field << 52) | (rng() >> 12));
    const Digits got = digits_of(x);
    const std::int64_t off = units_off(x, got);
    ASSERT_TRUE(off == 0 || off == 1) << std::hexfloat << x << ": " << got.text << ", " << off;
    rounded_up += off == 1 ? 1 : 0;
  }
  EXPECT_GT(rounded_up, 0);
}

// Over the whole range the powers of five are rounded as well: the last one
// or two digits are approximate, within 2.5e-15 of the value (observed
// worst: 10 units in the last place of the double). The digits can then
// differ from the exact ones well before the last place, and the exponent
// can be one below the exact one, as pinned here.
TEST(DoubleDigits, ApproximateOverTheWholeRange) {
  struct Case {
    double x;
    const char* text;
    int exponent;
    const char* exact;  // leading exact digits, for the reader
  } cases[] = {
      {std::numeric_limits<double>::max(), "17976931348623144", 309, "17976931348623157081"},
      {1e300, "9999999999999996", 300, "10000000000000000525 e301"},
      {0x1.58ef812c7c429p-929, "2969149311000002", -279, "29691493109999999898"},
      {std::numeric_limits<double>::min(), "2225073858507202", -307, "22250738585072013830"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exact);
    const Digits d = digits_of(c.x);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.exponent, c.exponent);
  }

  std::mt19937_64 rng(3);
  for (std::uint64_t field = 1; field < 2047; ++field) {
    for (int i = 0; i < 30; ++i) {
      const std::uint64_t sign = (rng() & 1) << 63;
      const std::uint64_t fraction = i == 0   ? 0
                                     : i == 1 ? (std::uint64_t{1} << 52) - 1
                                              : rng() >> 12;
      const double x = from_bits(sign | (field << 52) | fraction);
      const Digits d = digits_of(x);
      ASSERT_TRUE(d.text.size() == 15 || d.text.size() == 16 || d.text.size() == 17) << x;
      ASSERT_EQ(d.negative, sign != 0);
      const std::int64_t whole = std::stoll(d.text);
      const std::int64_t off = units_off(x, d);
      ASSERT_LE(std::llabs(off),
                static_cast<std::int64_t>(2.5e-15 * static_cast<double>(whole)) + 1)
          << std::hexfloat << x << ": " << d.text << " e" << d.exponent;
    }
  }
}

// Subnormal numbers are scaled by one rounded constant: fewer digits the
// smaller the value, the last few approximate.
TEST(DoubleDigits, Subnormals) {
  struct Case {
    std::uint64_t fraction;
    const char* text;
    int exponent;
  } cases[] = {
      {1, "4", -323},  // 4.94e-324 cut to its one digit
      {2, "9", -323},
      {3, "14", -322},
      {(std::uint64_t{1} << 52) - 1, "22250738585072008", -307},
  };
  for (const Case& c : cases) {
    const Digits d = digits_of(from_bits(c.fraction));
    EXPECT_EQ(d.text, c.text) << c.fraction;
    EXPECT_EQ(d.exponent, c.exponent) << c.fraction;
  }

  std::mt19937_64 rng(4);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t fraction = (rng() >> 12) >> (rng() % 52);
    if (fraction == 0) continue;
    const double x = from_bits(fraction);
    const Digits d = digits_of(x);
    const std::int64_t whole = std::stoll(d.text);
    const std::int64_t off = units_off(x, d);
    ASSERT_LE(std::llabs(off), static_cast<std::int64_t>(1e-15 * static_cast<double>(whole)) + 4)
        << std::hexfloat << x << ": " << d.text << " e" << d.exponent;
  }
}

}  // namespace
