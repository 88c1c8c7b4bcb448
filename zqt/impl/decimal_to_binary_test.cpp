#include "zqt/base/decimal_to_binary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

using zqtc::impl::text_to_double;
using zqtc::impl::text_to_float;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The table beside the same powers computed with exact rational arithmetic
// (testdata/ten_powers.py wrote the fixture).
TEST(DecimalToBinary, PowerTableMatchesExactArithmetic) {
  struct row {
    int decimal_exponent;
    std::uint64_t fraction;
    int exponent;
  };
  static constexpr row kExact[] = {
#include "zqt/impl/testdata/ten_powers.inc"
  };
  static_assert(sizeof kExact / sizeof kExact[0] == zqtc::impl::ten_power_count);
  const zqtc::impl::ten_power* table = zqtc::impl::ten_power_table();
  for (int i = 0; i < zqtc::impl::ten_power_count; ++i) {
    EXPECT_EQ(table[i].fraction, kExact[i].fraction) << "entry " << i;
    EXPECT_EQ(table[i].exponent, kExact[i].exponent) << "entry " << i;
  }
}

struct text_case {
  const char* text;
  double value;
};

TEST(DecimalToBinary, ReadsTheSyntaxUpToTheFirstCharacterThatDoesNotFit) {
  const double inf = std::numeric_limits<double>::infinity();
  const text_case kCases[] = {
      {"1", 1.0},
      {"-2.5", -2.5},
      {"+7", 7.0},
      {"0.001", 0.001},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1e-", 1.0},
      {"1e 3", 1000.0},
      {"1E3", 1000.0},
      {"25e-1", 2.5},
      {"1.2.3", 1.2},
      {"12abc", 12.0},
      {"1.5e308", 1.5e308},
      {"9e308", inf},
      {"1e309", inf},
      {"-1e309", -inf},
      {"1e-307", 1e-307},
      {"1e99999999999999999999999", inf},
      {"1e-99999999999999999999999", 0.0},
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000001e76", 1.0},
      {"1000000000000000000000000000000000000000000000000000000000000000000e-65", 10.0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(bits(text_to_double(c.text)), bits(c.value)) << c.text;
  }
}

// Rounded once, to nearest: these inputs came out one binary64 off when the
// scaled 64-bit fraction was rounded a second time.
TEST(DecimalToBinary, RoundsShortInputsCorrectly) {
  for (const char* text : {"74e46", "5e125", "491e-8", "900719925474099e1", "1.79769313486231e308",
                           "2.22507385850720e-308", "123456789012345e-300"}) {
    EXPECT_EQ(bits(text_to_double(text)), bits(std::strtod(text, nullptr))) << text;
  }
}

// Values below 1e-307 keep their value down to the subnormals, and zero
// results keep the sign of the text.
TEST(DecimalToBinary, ReadsSubnormalsAndSignedZeros) {
  for (const char* text :
       {"2.3e-308", "2.2250738585072e-308", "1e-310", "-1e-320", "4.94065645841247e-324",
        "-4.94065645841247e-324", "2.5e-324", "2.4e-324", "7.4e-324", "1e-324", "1e-400", "-1e-400",
        "9.99999999999999e-325"}) {
    EXPECT_EQ(bits(text_to_double(text)), bits(std::strtod(text, nullptr))) << text;
  }
  for (const char* text : {"-0", "-0.000e5", "-0.0", "-.0e-9", "-1e-99999"}) {
    EXPECT_EQ(bits(text_to_double(text)), bits(-0.0)) << text;
  }
  EXPECT_EQ(bits(text_to_double("0")), bits(0.0));
  EXPECT_EQ(bits(text_to_double("+0e400")), bits(0.0));
}

// Digits past the fifteenth are dropped, not rounded: deliberately unlike
// the C library.
TEST(DecimalToBinary, KeepsFifteenDigits) {
  EXPECT_EQ(text_to_double("99999999999999999"), 999999999999999e2);
  EXPECT_NE(text_to_double("99999999999999999"), std::strtod("99999999999999999", nullptr));
  EXPECT_EQ(text_to_double("1.234567890123456789"), 1.23456789012345);
  EXPECT_EQ(text_to_double("123456789012345678e-3"), 123456789012345.0);
  // 2^-1075 is half the smallest subnormal; its first 15 digits lie below
  // it and read as zero, where the C library rounds up.
  EXPECT_EQ(text_to_double("2.4703282292062328e-324"), 0.0);
  EXPECT_GT(std::strtod("2.4703282292062328e-324", nullptr), 0.0);
}

// A 15-digit mantissa times 100 exactly halfway between two binary64
// values (an odd 54-bit integer times 4) takes the even neighbour.
TEST(DecimalToBinary, HalfwayIntegersTakeTheEvenNeighbour) {
  std::uint64_t w = ((std::uint64_t{1} << 53) + 24) / 25;
  w |= 1;
  int checked = 0;
  for (; checked < 200; w += 2) {
    const std::uint64_t n = w * 100;
    ASSERT_EQ((n / 4) % 2, 1u);
    ASSERT_GE(n / 4, std::uint64_t{1} << 53);
    const std::string text = std::to_string(w) + "e2";
    const double expected = std::strtod(text.c_str(), nullptr);
    // Halfway: both neighbours are 4 away, and the result has an even
    // last bit.
    EXPECT_EQ(static_cast<double>(n - 4) == expected || static_cast<double>(n + 4) == expected,
              true);
    EXPECT_EQ(bits(expected) & 1, 0u);
    EXPECT_EQ(bits(text_to_double(text.c_str())), bits(expected)) << text;
    ++checked;
  }
}

// Random texts of at most 15 significant digits over the whole range,
// subnormals and overflow included, beside strtod and strtof.
TEST(DecimalToBinary, MatchesTheCLibraryOnRandomShortTexts) {
  std::mt19937_64 random(20240611);
  int failures = 0;
  for (int i = 0; i < 300000 && failures < 20; ++i) {
    const int digits = 1 + static_cast<int>(random() % 15);
    std::string text = (random() & 1) != 0 ? "-" : "";
    std::uint64_t w = random() % 1000000000000000u;
    std::string mantissa = std::to_string(w);
    if (mantissa.size() > static_cast<std::size_t>(digits)) mantissa.resize(digits);
    const int point = static_cast<int>(random() % (mantissa.size() + 1));
    text += mantissa.substr(0, point) + "." + mantissa.substr(point);
    const int exponent = static_cast<int>(random() % 700) - 350;
    text += "e" + std::to_string(exponent);
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = text_to_double(text.c_str());
    if (bits(got) != bits(expected)) {
      ++failures;
      ADD_FAILURE() << text << ": " << got << " expected " << expected;
    }
    if (exponent > -60 && exponent < 60) {
      const float expected_float = std::strtof(text.c_str(), nullptr);
      const float got_float = text_to_float(text.c_str());
      if (bits(got_float) != bits(expected_float)) {
        ++failures;
        ADD_FAILURE() << text << ": float " << got_float << " expected " << expected_float;
      }
    }
  }
}

// Every binary64 written with 15 significant digits, from random bit
// patterns (so most exponents and all subnormal widths occur).
TEST(DecimalToBinary, MatchesTheCLibraryOnFifteenDigitRenderings) {
  std::mt19937_64 random(7);
  char text[64];
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 20; ++i) {
    const double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    std::snprintf(text, sizeof text, "%.14e", v);
    const double expected = std::strtod(text, nullptr);
    if (bits(text_to_double(text)) != bits(expected)) {
      ++failures;
      ADD_FAILURE() << text;
    }
  }
}

// binary32 results are rounded once, from the decimal value: these texts
// lie so close to a binary32 midpoint that the binary64 value is the
// midpoint itself, and rounding that again picks the wrong neighbour.
TEST(DecimalToBinary, FloatResultsMatchStrtof) {
  for (const char* text : {"7.44821724661220e-37", "8.46789130858880e-24", "1.85211048988411e-15",
                           "1.33188262134861e+18"}) {
    EXPECT_EQ(bits(text_to_float(text)), bits(std::strtof(text, nullptr))) << text;
    EXPECT_NE(text_to_float(text), static_cast<float>(std::strtod(text, nullptr))) << text;
  }
  std::mt19937_64 random(11);
  char text[64];
  int failures = 0;
  for (int i = 0; i < 200000 && failures < 20; ++i) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(v)) continue;
    // Nine to fifteen digits: midpoints of binary32 values need more than
    // binary64's precision to decide.
    std::snprintf(text, sizeof text, "%.*e", 8 + static_cast<int>(random() % 7),
                  static_cast<double>(v));
    const float expected = std::strtof(text, nullptr);
    if (bits(text_to_float(text)) != bits(expected)) {
      ++failures;
      ADD_FAILURE() << text;
    }
  }
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(text_to_float("3.5e38"), inf);
  EXPECT_EQ(text_to_float("-1e39"), -inf);
  EXPECT_EQ(bits(text_to_float("-1e-50")), bits(-0.0f));
  EXPECT_EQ(bits(text_to_float("1e-45")), bits(std::strtof("1e-45", nullptr)));
}

}  // namespace
