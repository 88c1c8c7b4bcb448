#include "zqt/base/integer_digits.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "zqt/base/itoa.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc::impl {
namespace {

constexpr std::uint32_t HEX_UPPER = DIGITS_HEXADECIMAL | DIGITS_UPPER_CASE;

template <class Writer>
std::string written(Writer write) {
  char field[MAX_DIGIT_TEXT + 2];
  char* end = field + sizeof field;
  const char* first = write(end);
  return std::string(first, static_cast<const char*>(end));
}

// std::to_chars is the reference for every decimal, octal and hexadecimal
// text of the 64-bit writers, at the boundaries of every integer width.
TEST(DigitWriters, MatchToCharsAtEveryWidthsBoundaries) {
  const std::int64_t values[] = {0,
                                 1,
                                 -1,
                                 9,
                                 10,
                                 99,
                                 100,
                                 127,
                                 -128,
                                 255,
                                 32767,
                                 -32768,
                                 65535,
                                 2147483647,
                                 -2147483647 - 1,
                                 4294967295,
                                 std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min(),
                                 1000000000000000000,
                                 -999999999999999999};
  for (const std::int64_t v : values) {
    char expected[32];
    *std::to_chars(expected, expected + 32, v).ptr = 0;
    EXPECT_EQ(written([&](char* end) { return writeInt64Decimal(v, end); }), expected) << v;
    EXPECT_EQ(written([&](char* end) { return writeInt64Digits(v, DIGITS_DECIMAL, end); }),
              expected);
    for (const auto& form : {std::pair{DIGITS_OCTAL, 8}, std::pair{HEX_UPPER, 16}}) {
      const std::uint32_t flags = form.first;
      const int base = form.second;
      char bits[32];
      *std::to_chars(bits, bits + 32, static_cast<std::uint64_t>(v), base).ptr = 0;
      std::string upper = bits;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(written([&](char* end) { return writeInt64Digits(v, flags, end); }), upper) << v;
    }
  }
}

TEST(DigitWriters, NarrowWidthsAndFlags) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const auto i16 = [](std::int16_t v, std::uint32_t f) {
    return written([&](char* end) { return writeInt16Digits(v, f, end); });
  };
  const auto u8 = [](std::uint8_t v, std::uint32_t f) {
    return written([&](char* end) { return writeUInt8Digits(v, f, end); });
  };
  const auto u32 = [](std::uint32_t v, std::uint32_t f) {
    return written([&](char* end) { return writeUInt32Digits(v, f, end); });
  };
  const Case cases[] = {
      {u8(255, HEX_UPPER), "FF"},
      {u8(255, DIGITS_OCTAL), "377"},
      {u8(255, DIGITS_HEXADECIMAL), "ff"},
      {u8(0, DIGITS_OCTAL), "0"},
      {u8(200, 0), "200"},  // an empty base field is decimal
      {u8(200, DIGITS_OCTAL | DIGITS_HEXADECIMAL), "200"},
      {i16(-32768, DIGITS_DECIMAL), "-32768"},
      {i16(-1, DIGITS_HEXADECIMAL), "ffffffff"},  // widened to 32 bits
      {i16(-1, DIGITS_OCTAL), "37777777777"},
      {i16(0, HEX_UPPER), "0"},
      {written([](char* end) { return writeInt16Decimal(-7, end); }), "-7"},
      {u32(4294967295u, HEX_UPPER), "FFFFFFFF"},
      {u32(4294967295u, DIGITS_DECIMAL), "4294967295"},
      {u32(8, DIGITS_OCTAL), "10"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// The text itoa leaves in the range, with the moved end.
template <class T>
std::string bounded(T value, int base, int width, std::size_t rangeLength = 24) {
  char field[80];
  std::memset(field, '#', sizeof field);
  char* end = field + rangeLength;
  itoa<T>(value, field, end, base, width);
  EXPECT_EQ(field[rangeLength], '#') << "written past the range";
  return std::string(field, end);
}

TEST(BoundedConversion, WidthsAndTerminators) {
  using namespace std::string_literals;
  EXPECT_EQ(bounded<short>(7, 10, 4), "0007");
  EXPECT_EQ(bounded<unsigned int>(500, 10, 9), "000000500");
  EXPECT_EQ(bounded<short>(-7, 10, 4), "00-7");  // zeros in front of the sign
  EXPECT_EQ(bounded<short>(9999, 10, 4, 4), "9999");
  EXPECT_EQ(bounded<short>(42, 10, 0), "42\0"s);
  EXPECT_EQ(bounded<long long>(std::numeric_limits<long long>::min(), 10, 0, 21),
            "-9223372036854775808\0"s);
  EXPECT_EQ(bounded<unsigned char>(255, 16, 0, 3), "ff\0"s);
  EXPECT_EQ(bounded<int>(-1, 16, 0), "ffffffff\0"s);
  EXPECT_EQ(bounded<short>(-1, 8, 0), "37777777777\0"s);
  EXPECT_EQ(bounded<unsigned int>(5, 2, 0), "101\0"s);
  EXPECT_EQ(bounded<unsigned int>(35, 36, 0), "z\0"s);
  EXPECT_EQ(bounded<unsigned int>(5, 2, 6), "000101");
  EXPECT_EQ(bounded<int>(0, 3, 0), "0\0"s);
}

// Expects `convert` to raise the error of `definition` with the parameter
// `name` set to `value`.
template <class Convert>
void expectError(Convert convert, const error_definition& definition, const char* name,
                 const char* value) {
  try {
    convert();
    ADD_FAILURE() << "no error raised";
  } catch (const exception& e) {
    EXPECT_EQ(e.error_code(), definition.code());
    EXPECT_STREQ(e.parameter_value(name), value);
  }
}

TEST(BoundedConversion, RefusesWhatDoesNotFitTheRangeOrTheWidth) {
  char field[8];
  char* end = field + 4;
  expectError([&] { itoa<short>(12345, field, end, 10, 4); }, ERR_ZQT_OUTOFRANGE(), "IDX", "5");
  EXPECT_EQ(end, field + 4);  // unchanged after an error
  expectError([&] { itoa<short>(1234, field, end, 10, 0); }, ERR_ZQT_OUTOFRANGE(), "IDX", "5");
  expectError([&] { itoa<short>(1, field, end, 10, 5); }, ERR_ZQT_OUTOFRANGE(), "END", "4");
  expectError([&] { itoa<short>(1, field, end, 1, 0); }, ERR_ZQT_BAD_DATA(), "BAD_DATA", "1");
  expectError([&] { itoa<short>(1, field, end, 37, 0); }, ERR_ZQT_BAD_DATA(), "BAD_DATA", "37");
  expectError([&] { itoa<unsigned int>(8, field, end, 2, 3); }, ERR_ZQT_BAD_DATA(), "BAD_DATA",
              "3");
  expectError([&] { itoa<short>(-5, field, end, 3, 0); }, ERR_ZQT_BAD_DATA(), "BAD_DATA", "3");
  expectError([&] { itoa<unsigned int>(8, field, end, 2, 0); }, ERR_ZQT_OUTOFRANGE(), "IDX", "5");
}

}  // namespace
}  // namespace zqtc::impl
