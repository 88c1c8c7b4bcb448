#include "interfaces/orvex/impl/text/format_engine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "testing_support/hex_text.h"

namespace support::UC {
namespace {

using testing_support::Bytes;
using testing_support::upperHex;

constexpr std::int32_t ASCII = 1, UCS2 = 2, UCS2_LE = 3, UTF8 = 4, CESU8 = 5, UCS4 = 8, UCS4_LE = 9;

// The result of one formatting call into a buffer of `size` bytes.
struct Formatted {
  std::int32_t result;
  std::string text;  // the bytes before the terminator (8-bit output) or all bytes as hex
};

template <class... Args>
Formatted format8(std::size_t size, const char* format, Args... args) {
  std::vector<char> buffer(size + 1, '#');
  const std::int32_t result = formatIntoBuffer(UTF8, buffer.data(), size, format, args...);
  return {result, std::string(buffer.data())};
}

template <class... Args>
std::string utf8(const char* format, Args... args) {
  const Formatted f = format8(2048, format, args...);
  EXPECT_EQ(f.result, static_cast<std::int32_t>(f.text.size())) << format;
  return f.text;
}

// All `size` bytes of the buffer as hex after formatting into `encoding`.
template <class... Args>
Formatted formatHex(std::int32_t encoding, std::size_t size, const char* format, Args... args) {
  std::vector<std::uint8_t> buffer(size, 0xAA);
  std::uint8_t dummy = 0xAA;
  const std::int32_t result =
      formatIntoBuffer(encoding, size == 0 ? &dummy : buffer.data(), size, format, args...);
  return {result, upperHex(Bytes(buffer.begin(), buffer.end()))};
}

TEST(FormatIntoBuffer, Integers) {
  EXPECT_EQ(utf8("%d", -42), "-42");
  EXPECT_EQ(utf8("%+d", 5), "+5");
  EXPECT_EQ(utf8("%05d", -42), "-0042");
  EXPECT_EQ(utf8("%-5d|", 42), "42   |");
  EXPECT_EQ(utf8("%#x", 255), "0xff");
  EXPECT_EQ(utf8("%#X", 255), "0xFF");  // the 17th digit of both tables is x
  EXPECT_EQ(utf8("%#o", 8), "010");
  EXPECT_EQ(utf8("%#.3o", 8), "010");
  EXPECT_EQ(utf8("%x", 0), "0");
  EXPECT_EQ(utf8("%.3d", 7), "007");
  EXPECT_EQ(utf8("%.0d", 0), "0");
  EXPECT_EQ(utf8("%#x", 0), "0x0");
  EXPECT_EQ(utf8("% d|% d", 3, -3), " 3|-3");
  EXPECT_EQ(utf8("%08.3d", 5), "00000005");
  EXPECT_EQ(utf8("%#06x", 255), "0x00ff");
  EXPECT_EQ(utf8("%*d|%-*d|", 4, 1, 3, 2), "   1|2  |");
  EXPECT_EQ(utf8("%*d|", -3, 7), "7  |");  // a negative width left-justifies
  EXPECT_EQ(utf8("%.*d", -1, 7), "7");     // a negative precision is none
  EXPECT_EQ(utf8("%hd %hu", 70000, 70000), "4464 4464");
  EXPECT_EQ(utf8("%ld %lu", -1, 4294967295u), "-1 4294967295");
  EXPECT_EQ(utf8("%qd %qu %qx", std::int64_t{-9223372036854775807 - 1},
                 std::uint64_t{18446744073709551615u}, std::uint64_t{0xABCDEF0123456789u}),
            "-9223372036854775808 18446744073709551615 abcdef0123456789");
  EXPECT_EQ(utf8("%d", std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(
      utf8("%p %P", reinterpret_cast<const void*>(0xbeef), reinterpret_cast<const void*>(0xbeef)),
      "beef BEEF");
  EXPECT_EQ(utf8("%c%c%%", 'o', 0x14B), "oK%");
  EXPECT_EQ(utf8("%.100d", 1).size(), 100u);
}

// Conversions whose C meaning is the same, against snprintf.
TEST(FormatIntoBuffer, IntegersAgainstSnprintf) {
  const char* formats[] = {"%d",    "%i",    "%5d",    "%-7d",   "%+d",   "% d",  "%08d",
                           "%-08d", "%.4d",  "%8.4d",  "%u",     "%o",    "%#o",  "%x",
                           "%X",    "%#10x", "%-#10x", "%12.5x", "%+.3d", "% 9i", "%hd"};
  const int values[] = {
      0, 1, -1, 7, -42, 255, 4096, 123456789, -123456789, 2147483647, -2147483647 - 1};
  for (const char* f : formats) {
    for (int v : values) {
      if (v == 0 && std::strchr(f, '#') != nullptr) continue;  // "0x0" here, "0" in C
      char expected[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      std::snprintf(expected, sizeof expected, f, v);
#pragma GCC diagnostic pop
      EXPECT_EQ(utf8(f, v), expected) << f << " " << v;
    }
  }
}

TEST(FormatIntoBuffer, Strings) {
  EXPECT_EQ(utf8("%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(utf8("%.2s", "abc"), "ab");
  EXPECT_EQ(utf8("%5s", "ab"), "   ab");
  EXPECT_EQ(utf8("%-5s|", "ab"), "ab   |");
  EXPECT_EQ(utf8("%05s", "ab"), "000ab");
  EXPECT_EQ(utf8("%.*s", 3, "abcdef"), "abc");
  // ASCII is 8-bit text: E9 is U+00E9.
  EXPECT_EQ(utf8("%s", "caf\xE9"), "caf\xC3\xA9");
  // %S takes little-endian UCS-2.
  const char16_t wide[] = u"d\u00e9j\u00e0";
  EXPECT_EQ(utf8("%S", wide), "d\xC3\xA9j\xC3\xA0");
  EXPECT_EQ(utf8("%.2S|%4S", wide, wide), "d\xC3\xA9|d\xC3\xA9j\xC3\xA0");
  // "=" takes the encoding from the argument list.
  const char* utf8Text = "\xE4\xB8\xAD\xE6\x96\x87!";
  EXPECT_EQ(utf8("%=s", UTF8, utf8Text), utf8Text);
  EXPECT_EQ(utf8("%=.1s", UTF8, utf8Text), "\xE4\xB8\xAD");
  EXPECT_EQ(utf8("%=5s|", UTF8, utf8Text), "  \xE4\xB8\xAD\xE6\x96\x87!|");
  // "'" counts bytes: a precision of 4 bytes holds one whole character.
  EXPECT_EQ(utf8("%='.4s|", UTF8, utf8Text), "\xE4\xB8\xAD|");
  EXPECT_EQ(utf8("%='9s|", UTF8, utf8Text), "  \xE4\xB8\xAD\xE6\x96\x87!|");
  // For a 2-byte argument encoding it divides width and precision.
  EXPECT_EQ(utf8("%'.4S|%'8S|", wide, u"ab"), "d\xC3\xA9|  ab|");
  // An encoding without descriptor keeps the default.
  EXPECT_EQ(utf8("%=s", 6, "ok"), "ok");
  // Corrupted text prints nothing; a partial last character is left out.
  EXPECT_EQ(utf8("[%=5s]", UTF8, "a\x80z"), "[]");
  EXPECT_EQ(utf8("[%='.2s]", UTF8, "a\xC3\xA9"), "[a]");
}

TEST(FormatIntoBuffer, Count) {
  std::int32_t n32 = -1;
  std::int16_t n16 = -1;
  std::int64_t n64 = -1;
  // The format is 8-bit text: E9 is U+00E9, two bytes in UTF-8.
  EXPECT_EQ(utf8("ab%ncd%hne\xE9%qn", &n32, &n16, &n64), "abcde\xC3\xA9");
  EXPECT_EQ(n32, 2);
  EXPECT_EQ(n16, 4);
  EXPECT_EQ(n64, 7);
  EXPECT_EQ(format8(64, "ab%Ln", &n64).result, -1);
  EXPECT_EQ(format8(64, "ab%n", static_cast<std::int32_t*>(nullptr)).result, -1);
}

TEST(FormatIntoBuffer, FailuresStillTerminate) {
  for (const char* f : {"x%e", "x%g", "x%E", "x%G", "x%U", "x%y", "x%", "x%-", "x%5.", "x%l"}) {
    const Formatted r = format8(64, f, 1.0);
    EXPECT_EQ(r.result, -1) << f;
    EXPECT_EQ(r.text, "x") << f;
  }
  EXPECT_EQ(format8(64, nullptr).result, -1);
  EXPECT_EQ(formatIntoBuffer(6, nullptr, 10, "x"), -1);
}

TEST(FormatIntoBuffer, SmallBuffers) {
  struct Case {
    std::int32_t encoding;
    std::size_t size;
    const char* format;
    std::int32_t result;
    const char* bytes;  // the whole buffer
  };
  const Case cases[] = {
      // Size 0 writes nothing; a buffer of one unit or less holds zeros only.
      {UTF8, 0, "abc", 0, ""},
      {UTF8, 1, "abc", 0, "00"},
      {UCS2, 1, "abc", 0, "00"},
      // Literal text: cut to what fits in ASCII, UCS-2 and UCS-4, refused
      // in UTF-8 and CESU-8.
      {ASCII, 4, "abcdef", 3, "61626300"},
      {UCS2, 7, "abcdef", 4, "006100620000AA"},
      {UCS4, 9, "ab", 4, "0000006100000000AA"},
      {UTF8, 4, "abcdef", -1, "00AAAAAA"},
      {CESU8, 4, "ab\xE9", -1, "00AAAAAA"},
  };
  for (const Case& c : cases) {
    const Formatted r = formatHex(c.encoding, c.size, c.format);
    EXPECT_EQ(r.result, c.result) << c.encoding << " " << c.size << " " << c.format;
    EXPECT_EQ(r.text, c.bytes) << c.encoding << " " << c.size << " " << c.format;
  }
  // A piece that does not fit fails the call, in every encoding.
  const Formatted r = formatHex(ASCII, 4, "%d", 12345);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.text, "31323300");
  EXPECT_EQ(formatHex(ASCII, 6, "%d", 12345).result, 5);
}

TEST(FormatIntoBuffer, OutputEncodings) {
  Formatted r = formatHex(UCS2, 12, "%d|%s", -7, "\xE9");
  EXPECT_EQ(r.result, 8);
  EXPECT_EQ(r.text, "002D0037007C00E90000AAAA");
  r = formatHex(UCS2_LE, 10, "%3s", "a");
  EXPECT_EQ(r.result, 6);
  EXPECT_EQ(r.text, "2000200061000000AAAA");
  r = formatHex(UCS4_LE, 12, "%S", u"\u00e9");
  EXPECT_EQ(r.result, 4);
  EXPECT_EQ(r.text, "E900000000000000AAAAAAAA");
  // UCS-2 carries into UCS-4 of its own byte order only.
  EXPECT_EQ(formatHex(UCS4, 12, "%S", u"\u00e9").result, -1);
  r = formatHex(CESU8, 10, "%=s", UTF8, "\xF0\x9F\x98\x80");
  EXPECT_EQ(r.result, 6);
  EXPECT_EQ(r.text, "EDA0BDEDB88000AAAAAA");
  // A string the output cannot carry fails the call.
  const std::uint8_t ucs4[] = {0, 0, 0, 0x61, 0, 0, 0, 0};
  EXPECT_EQ(formatHex(ASCII, 10, "%=s", UCS4, ucs4).result, -1);
}

TEST(FormatIntoBuffer, RefusesForeignDescriptors) {
  sp77_Encoding copy = *encodingDescriptor(UTF8);
  const sp77_TypeRecord other = {"sp77_Encoding"};
  copy.classReference = &other;
  char buffer[8];
  auto call = [&](const char* f, ...) {
    va_list args;
    va_start(args, f);
    const std::int32_t result = copy.format(buffer, sizeof buffer, f, args);
    va_end(args);
    return result;
  };
  EXPECT_EQ(call("x"), -1);
}

// ---- Fixed point ----

TEST(FormatIntoBuffer, FixedPointSpecialValues) {
  EXPECT_EQ(utf8("%f", 1.5), "1.500000");
  EXPECT_EQ(utf8("%.0f", 2.5), "3");
  EXPECT_EQ(utf8("%#.0f", 2.0), "2.");
  EXPECT_EQ(utf8("%f", -0.0), "-0.0");
  EXPECT_EQ(utf8("%f", 0.0), "0.000000");
  EXPECT_EQ(utf8("%f", std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(utf8("%f", -std::numeric_limits<double>::infinity()), "-Inf");
  EXPECT_EQ(utf8("%f", std::numeric_limits<double>::quiet_NaN()), "NaNQ");
  EXPECT_EQ(utf8("%f", std::numeric_limits<double>::signaling_NaN()), "NaNS");
  EXPECT_EQ(utf8("%f", std::numeric_limits<double>::denorm_min()), "+Den");
  EXPECT_EQ(utf8("%f", -std::numeric_limits<double>::denorm_min()), "-Den");
  EXPECT_EQ(utf8("%+.2f|% .1f|%08.2f|%-8.1f|", 3.14159, 2.0, -1.5, 1.25),
            "+3.14| 2.0|-0001.50|1.3     |");
}

// Exact ties round half away from zero (C rounds them to even).
TEST(FormatIntoBuffer, FixedPointRoundsTiesAwayFromZero) {
  const std::pair<double, const char*> cases[] = {
      {0.5, "1"}, {1.5, "2"}, {2.5, "3"}, {-2.5, "-3"}, {1e22 + 0.0, "10000000000000000000000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(utf8("%.0f", value), text) << value;
  EXPECT_EQ(utf8("%.2f", 0.125), "0.13");
  EXPECT_EQ(utf8("%.2f", 0.375), "0.38");
  EXPECT_EQ(utf8("%.1f", 0.25), "0.3");
  EXPECT_EQ(utf8("%.3f", 9.9995), "9.999");  // 9.99949999... is no tie
  EXPECT_EQ(utf8("%.1f", 9.95), "9.9");      // 9.9499999...
  EXPECT_EQ(utf8("%.0f", 9.5), "10");
  EXPECT_EQ(utf8("%.2f", 99.995), "100.00");  // 99.99500000000000454...
}

// The exact decimal expansion of `value` with 1100 digits after the point.
std::string exactExpansion(double value) {
  std::vector<char> text(1500);
  std::snprintf(text.data(), text.size(), "%.1100f", value);
  return text.data();
}

// True when `value` lies exactly halfway between two results of precision p.
bool isTie(double value, int precision) {
  const std::string exact = exactExpansion(value);
  const std::size_t point = exact.find('.');
  const std::string rest = exact.substr(point + 1 + static_cast<std::size_t>(precision));
  return rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
}

TEST(FormatIntoBuffer, FixedPointAgainstSnprintf) {
  std::mt19937_64 rng(1234);
  std::vector<double> values = {1.0,
                                0.1,
                                1e-5,
                                123.456,
                                1e15,
                                1e16 + 1,
                                1e20,
                                1e100,
                                DBL_MAX,
                                -DBL_MAX,
                                DBL_MIN,
                                2.2250738585072014e-308,
                                0.3,
                                2.675,
                                1.005,
                                -7.125e-3,
                                4503599627370497.5,
                                1e-300};
  for (int i = 0; i < 400; ++i) {
    // Random bit patterns of normal doubles over the whole exponent range.
    std::uint64_t bits = rng();
    const std::uint64_t exponent = 1 + rng() % 2046;
    bits = (bits & 0x800FFFFFFFFFFFFFull) | (exponent << 52);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (int i = 0; i < 400; ++i) {
    values.push_back(
        std::ldexp(static_cast<double>(rng() % 100000000), -static_cast<int>(rng() % 30)));
  }
  std::vector<char> expected(2000);
  for (double v : values) {
    for (int precision : {0, 1, 2, 6, 10, 17, 30}) {
      if (isTie(v, precision)) continue;
      std::snprintf(expected.data(), expected.size(), "%.*f", precision, v);
      const Formatted got = format8(2000, "%.*f", precision, v);
      ASSERT_EQ(got.text, expected.data()) << v << " precision " << precision;
    }
  }
}

// Values near the top of the double range print all their digits, and
// precisions beyond the exact expansion add zeros, without overrunning any
// working area.
TEST(FormatIntoBuffer, FixedPointExtremes) {
  std::vector<char> expected(1500);
  std::snprintf(expected.data(), expected.size(), "%f", DBL_MAX);
  EXPECT_EQ(utf8("%f", DBL_MAX), expected.data());
  EXPECT_EQ(utf8("%f", DBL_MAX).size(), 309u + 7);
  std::snprintf(expected.data(), expected.size(), "%.1100f", 1e-300);
  EXPECT_EQ(utf8("%.1100f", 1e-300), expected.data());
  std::snprintf(expected.data(), expected.size(), "%.1074f", DBL_MIN);
  EXPECT_EQ(utf8("%.1074f", DBL_MIN), expected.data());
  // Too many digits for the buffer: the call fails.
  EXPECT_EQ(format8(100, "%.200f", 1.0).result, -1);
  EXPECT_EQ(format8(300, "%f", DBL_MAX).result, -1);
  EXPECT_EQ(format8(64, "%.70000f", 0.5).result, -1);
}

// ---- formatDouble ----

std::string doubleText(double value, std::int32_t digits = 17, std::size_t length = 128) {
  std::vector<char> buffer(length, '#');
  const char* result = formatDouble(value, digits, buffer.data(), length, 1e-15, 1e15);
  return result == nullptr ? "(failed)" : std::string(result);
}

TEST(FormatDouble, FixedAndExponentForms) {
  EXPECT_EQ(doubleText(123.5).substr(0, 5), "123.5");
  EXPECT_EQ(doubleText(123.5).find('.'), 3u);
  EXPECT_EQ(doubleText(0.25).substr(0, 4), "0.25");
  const std::string small = doubleText(1.25e-20);
  EXPECT_EQ(small.substr(0, 5), "0.125");
  EXPECT_EQ(small.substr(small.size() - 4), "e-19");
  EXPECT_EQ(small.size(), 2 + 17 + 4u);
  // Missing digits are zeros, so the exponent always follows N digits.
  EXPECT_EQ(doubleText(1.25e-20, 20), "0.12500000000000000000e-19");
  const std::string large = doubleText(1e20);
  EXPECT_EQ(large.substr(0, 3), "1.0");
  EXPECT_EQ(large.substr(large.size() - 4), "e+20");
  EXPECT_EQ(large.size(), 1 + 1 + 16 + 4u);
  EXPECT_EQ(doubleText(-2.5).substr(0, 4), "-2.5");
  EXPECT_EQ(doubleText(0.001).substr(0, 5), "0.001");
  EXPECT_EQ(doubleText(1.0, 3), "1.00");
  EXPECT_EQ(doubleText(12345.678, 5), "1.2345e+4");
  EXPECT_EQ(doubleText(0.012345, 3), "0.0123");
  EXPECT_EQ(doubleText(0.0, 3), "0.000");
}

TEST(FormatDouble, Failures) {
  EXPECT_EQ(doubleText(1.0, 17, 2), "(failed)");
  EXPECT_EQ(doubleText(1.0, 1), "(failed)");
  EXPECT_EQ(doubleText(std::numeric_limits<double>::infinity()), "(failed)");
  EXPECT_EQ(doubleText(std::numeric_limits<double>::quiet_NaN()), "(failed)");
  EXPECT_EQ(doubleText(1e20, 17, 10), "(failed)");  // the exponent form does not fit
  // The fixed form cuts digits that do not fit rather than overrun.
  EXPECT_EQ(doubleText(123.456, 17, 6), "123.4");
}

}  // namespace
}  // namespace support::UC
