#include "zqt/base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using zqtc::impl::format_double;
using zqtc::impl::insert_grouping;

constexpr std::uint32_t kFixed = 0x4;
constexpr std::uint32_t kScientific = 0x100;
constexpr std::uint32_t kShowPoint = 0x400;
constexpr std::uint32_t kShowPos = 0x800;
constexpr std::uint32_t kUppercase = 0x4000;

struct formatted {
  std::string text;
  std::uint64_t point;
};

formatted format(std::uint32_t flags, std::int64_t precision, double value,
                 const char* before = "") {
  zqtc::basic_string<char> out(before);
  const std::uint64_t point = format_double(out, flags, precision, value);
  return {std::string(out.data(), out.size()), point};
}

// printf's text of `value` for the conversion 'f', 'e' or 'g', with a '+'
// when `plus`.
std::string printf_text(char conversion, int precision, double value, bool plus = false) {
  char text[1200];
  switch (conversion) {
    case 'f':
      if (plus) {
        std::snprintf(text, sizeof text, "%+.*f", precision, value);
      } else {
        std::snprintf(text, sizeof text, "%.*f", precision, value);
      }
      break;
    case 'e':
      std::snprintf(text, sizeof text, "%.*e", precision, value);
      break;
    default:
      if (plus) {
        std::snprintf(text, sizeof text, "%+.*g", precision, value);
      } else {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
      }
      break;
  }
  return text;
}

TEST(NumberText, DigitTables) {
  EXPECT_STREQ(zqtc::impl::digit_chars_lower(), "0123456789abcdefx");
  EXPECT_STREQ(zqtc::impl::digit_chars_upper(), "0123456789ABCDEFX");
}

TEST(NumberText, GroupingInPlace) {
  struct group_case {
    const char* text;
    const char* grouping;
    std::uint64_t prefix;
    const char* expected;
  };
  const group_case kCases[] = {
      {"1234567", "\3", 0, "1,234,567"},
      {"-1234", "\3", 0, "-1,234"},
      {"+1234", "\3", 0, "+1,234"},
      {"123456789", "\3\2", 0, "12,34,56,789"},
      {"1234567", "\0", 0, "1234567"},
      {"1234567", "", 0, "1234567"},
      {"123", "\3", 0, "123"},
      {"1234", "\3", 0, "1,234"},
      {"0x1234567", "\3", 2, "0x1,234,567"},
      {"-0x1234", "\3", 2, "-0x1,234"},
      {"12345678", "\3\377", 0, "12345,678"},
      {"1234567", "\1", 0, "1,2,3,4,5,6,7"},
      {"", "\3", 0, ""},
      {"x", "\1", 5, "x"},
  };
  for (const auto& c : kCases) {
    char buffer[64] = {};
    const std::uint64_t n = std::strlen(c.text);
    std::memcpy(buffer, c.text, n);
    const zqtc::basic_string<char> grouping(c.grouping, std::strlen(c.grouping));
    const std::uint64_t length = insert_grouping<char>(buffer, buffer + n, buffer + sizeof buffer,
                                                       grouping, ',', '+', '-', c.prefix);
    EXPECT_EQ(std::string(buffer, length), c.expected) << c.text;
  }
  // The separators stop where the buffer ends.
  char small[9] = {'1', '2', '3', '4', '5', '6', '7'};
  const zqtc::basic_string<char> three("\3");
  EXPECT_EQ(insert_grouping<char>(small, small + 7, small + 8, three, ',', '+', '-', 0), 8u);
  EXPECT_EQ(std::string(small, 8), "1234,567");
  EXPECT_EQ(small[8], '\0');

  char16_t wide[16] = u"-1234567";
  EXPECT_EQ(insert_grouping<char16_t>(wide, wide + 8, wide + 16, three, u'.', u'+', u'-', 0), 10u);
  EXPECT_EQ(std::u16string(wide, 10), u"-1.234.567");
}

TEST(NumberText, GroupingInAString) {
  const zqtc::basic_string<char> three("\3");
  zqtc::basic_string<char> s("-1234567.125");
  insert_grouping<char>(s, 8, three, ',', '+', '-', 0);
  EXPECT_EQ(s.compare("-1,234,567.125"), 0);
  zqtc::basic_string<char> shorter("12345");
  insert_grouping<char>(shorter, 6, three, ',', '+', '-', 0);
  EXPECT_EQ(shorter.compare("12345"), 0);
  zqtc::basic_string<char16_t> wide(u"1234e+10");
  insert_grouping<char16_t>(wide, 4, three, u',', u'+', u'-', 0);
  EXPECT_EQ(wide.compare(u"1,234e+10"), 0);
}

TEST(NumberText, NonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(format(0, 6, inf).text, "inf");
  EXPECT_EQ(format(kShowPos, 6, inf).text, "+inf");
  EXPECT_EQ(format(kUppercase, 6, inf).text, "Inf");
  EXPECT_EQ(format(kFixed, 6, -inf).text, "-inf");
  EXPECT_EQ(format(0, 6, nan).text, "nan");
  EXPECT_EQ(format(kUppercase | kScientific, 6, nan).text, "NaN");
  EXPECT_EQ(format(0, 6, -nan).text, "-nan");
  EXPECT_EQ(format(kShowPos, 6, -inf, "ab").point, 3u);
  EXPECT_EQ(format(kShowPos, 6, inf).point, 1u);
}

// The layouts on values whose digits are exact, with the point position.
TEST(NumberText, LayoutsOfExactValues) {
  struct layout_case {
    std::uint32_t flags;
    std::int64_t precision;
    double value;
    const char* text;
    std::uint64_t point;
  };
  const layout_case kCases[] = {
      {0, 6, 123456000.0, "1.23456e+08", 1},
      {0, 6, 1234.5625, "1234.56", 4},
      {0, 6, 1e-5, "1e-05", 1},
      {0, 6, 0.0001, "0.0001", 1},
      {0, 6, 0.0, "0", 1},
      {0, 6, 100.0, "100", 3},
      {0, 6, 1e6, "1e+06", 1},
      {0, 6, 123456.0, "123456", 6},
      {0, 6, -2.5, "-2.5", 2},
      {kShowPos, 6, 2.5, "+2.5", 2},
      {kShowPoint, 6, 1.0, "1.00000", 1},
      {kShowPoint, 6, 0.0, "0.00000", 1},
      {kShowPoint, 0, 3.0, "3.", 1},
      {0, 0, 0.5, "0.5", 1},
      {0, -1, 0.5, "0.5", 1},
      {kUppercase, 6, 1e20, "1E+20", 1},
      {0, 17, 1e15, "1000000000000000", 16},
      {0, 17, 1e17, "1e+17", 1},
      {kScientific, 2, 1.25, "1.25e+00", 1},
      {kScientific, 2, 0.0, "0.00e+00", 1},
      {kScientific, 0, 7.0, "7e+00", 1},
      {kScientific | kShowPoint, 0, 7.0, "7.e+00", 1},
      {kScientific, 3, -0.0625, "-6.250e-02", 2},
      {kScientific | kUppercase, 1, 1e22, "1.0E+22", 1},
      {kScientific, 20, 0.5, "5.00000000000000000000e-01", 1},
      {kFixed, 2, 1.5, "1.50", 1},
      {kFixed, 0, 2.5, "2", 1},
      {kFixed | kShowPoint, 0, 2.5, "2.", 1},
      {kFixed, 3, 0.0625, "0.062", 1},
      {kFixed | kShowPos, 1, 0.0, "+0.0", 2},
      {kFixed, -1, 0.5, "0.500000", 1},
      {kFixed | kScientific, 6, 0.5, "0.5", 1},  // both flags: general
  };
  for (const auto& c : kCases) {
    const formatted f = format(c.flags, c.precision, c.value);
    EXPECT_EQ(f.text, c.text) << c.value << " flags " << c.flags << " precision " << c.precision;
    EXPECT_EQ(f.point, c.point) << c.text;
  }
  // Appending: the point position counts what the string held before.
  EXPECT_EQ(format(kFixed, 2, 12.5, "x=").point, 4u);
}

// A scientific layout shows the first digit and `precision` more: all of
// them are generated (asking the generator for `precision` digits only
// lost the last one, printing 1.25 as 1.20e+00).
TEST(NumberText, ScientificShowsAllRequestedDigits) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 20000; ++i) {
    const double v =
        std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 8));
    const int precision = static_cast<int>(random() % 15);
    if (std::strtod(printf_text('e', precision, v).c_str(), nullptr) != v) continue;
    EXPECT_EQ(format(kScientific, precision, v).text, printf_text('e', precision, v));
  }
}

// General layout beside printf("%.*g") on values that are exact at the
// precision shown, where cutting and rounding agree.
TEST(NumberText, GeneralMatchesPrintfOnExactValues) {
  std::mt19937_64 random(1);
  int compared = 0;
  for (int i = 0; i < 50000; ++i) {
    const double magnitude =
        std::ldexp(static_cast<double>(random() % (1u << 20)), -static_cast<int>(random() % 12));
    const double v = (random() & 1) != 0 ? magnitude : -magnitude;
    const int precision = 1 + static_cast<int>(random() % 15);
    const std::string expected = printf_text('g', precision, v);
    if (std::strtod(expected.c_str(), nullptr) != v) continue;
    const std::uint32_t flags = (random() & 1) != 0 ? kShowPos : 0;
    const std::string reference = flags != 0 ? printf_text('g', precision, v, true) : expected;
    ASSERT_EQ(format(flags, precision, v).text, reference) << v << " precision " << precision;
    ++compared;
  }
  EXPECT_GT(compared, 10000);
  for (int i = 0; i < 20000; ++i) {
    const double v = static_cast<double>(random() % 1000000000000000u);
    ASSERT_EQ(format(0, 15, v).text, printf_text('g', 15, v));
  }
}

// The general and scientific layouts cut the generated digits instead of
// rounding them, and the generator's last digits are approximate: where the
// C library rounds up, these layouts show the digits below.
TEST(NumberText, GeneralAndScientificCutInsteadOfRounding) {
  EXPECT_EQ(format(0, 6, 2.0 / 3.0).text, "0.666666");
  EXPECT_EQ(printf_text('g', 6, 2.0 / 3.0), "0.666667");
  EXPECT_EQ(format(kScientific, 2, 0.999).text, "9.99e-01");
  EXPECT_EQ(format(0, 2, 0.999).text, "0.99");
  EXPECT_EQ(printf_text('g', 2, 0.999), "1");
  EXPECT_EQ(format(0, 6, 1e100).text, "9.99999e+99");
  EXPECT_EQ(printf_text('g', 6, 1e100), "1e+100");
}

// Fixed layout beside printf("%.*f") over magnitudes and precisions up to
// 17; values below 1 up to 324 places.
TEST(NumberText, FixedMatchesPrintf) {
  std::mt19937_64 random(2);
  for (int i = 0; i < 60000; ++i) {
    const int scale = static_cast<int>(random() % 80) - 40;
    double v = static_cast<double>(random() % 100000000) * std::pow(10.0, scale) / 1e8;
    if ((random() & 1) != 0) v = -v;
    const int precision = static_cast<int>(random() % 18);
    const bool showpos = (random() % 4) == 0;
    std::string expected = printf_text('f', precision, v, showpos);
    // A negative value that rounds to zero is written without its minus.
    if (expected[0] == '-' && expected.find_first_not_of("-0.") == std::string::npos) {
      expected = showpos ? "+" + expected.substr(1) : expected.substr(1);
    }
    ASSERT_EQ(format(kFixed | (showpos ? kShowPos : 0), precision, v).text, expected)
        << v << " precision " << precision;
  }
  for (const double v : {5e-324, 2.2250738585072014e-308, 1e-300, 0.1, 0.999999999}) {
    for (const int precision : {0, 20, 100, 307, 324}) {
      ASSERT_EQ(format(kFixed, precision, v).text, printf_text('f', precision, v)) << v;
    }
  }
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ(format(kFixed, 17, -max).text, printf_text('f', 17, -max));
  EXPECT_EQ(format(kFixed, 2, -max).point, 310u);
}

// Deliberate limits of the fixed layout: digits past the 17th place of a
// value of 1 or more, and past the 324th below 1, are written as '0'; a
// negative value that rounds to zero has no minus.
TEST(NumberText, FixedLimitsKeptOnPurpose) {
  EXPECT_EQ(format(kFixed, 20, 1.1).text, "1.10000000000000009000");
  EXPECT_EQ(printf_text('f', 20, 1.1), "1.10000000000000008882");
  EXPECT_EQ(format(kFixed, 330, 5e-324).text.substr(2 + 323), "5000000");
  EXPECT_EQ(printf_text('f', 330, 5e-324).substr(2 + 323), "4940656");
  EXPECT_EQ(format(kFixed, 2, -0.001).text, "0.00");
  EXPECT_EQ(format(kFixed, 2, -0.0).text, "0.00");
  EXPECT_EQ(printf_text('f', 2, -0.001), "-0.00");
  EXPECT_EQ(format(kFixed, 2, -0.006).text, "-0.01");
  // The general layout applies the same rule to a negative zero.
  EXPECT_EQ(format(0, 6, -0.0).text, "0");
  EXPECT_EQ(format(kScientific, 1, -0.0).text, "-0.0e+00");
}

}  // namespace
