// The Fixed16 helpers: the reference rows of testing/fixed16_tables.py
// (Python's int and decimal) for the text scanner, doubles, Decimal128 and
// back, and the digit, packed, numeric-structure and scaling rules at their
// edges.
#include "interfaces/orvex/impl/decimal/fixed16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testing_support/hex_text.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using int128 = Fixed16::int128;

struct Fixed16Row {
  const char* group;
  const char* id;
  const char* input;
  int scale;
  int option;
  int result;
  const char* value;
};
const Fixed16Row ROWS[] = {
#include "interfaces/orvex/impl/decimal/testing/fixed16_rows.inc"
};

// A decimal integer of at most 128 bits, wrapped into its two's complement.
int128 parse(const std::string& text) {
  Fixed16::uint128 v = 0;
  const bool negative = !text.empty() && text[0] == '-';
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return static_cast<int128>(negative ? ~v + 1 : v);
}

std::string print(const Fixed16& v) {
  zqtc::ostringstream out(zqtc::allocator::get_malloc_allocator());
  out << v;
  return std::string(out.str().c_str());
}

std::uint64_t hex64(const char* text) { return std::stoull(text, nullptr, 16); }

TEST(Fixed16, ReferenceRows) {
  std::size_t checked = 0;
  for (const Fixed16Row& row : ROWS) {
    const std::string label = std::string(row.group) + "/" + row.id;
    const std::string group = row.group;
    Fixed16 v{0, 0};
    if (group == "scan") {
      const ORVEX_Retcode r =
          Fixed16::fromAsciiString(v, row.input, nullptr, row.scale, static_cast<char>(row.option));
      EXPECT_EQ(r, row.result) << label;
      if (r == ORVEX_OK) {
        EXPECT_EQ(print(v), print(Fixed16::fromInt128(parse(row.value)))) << label;
      }
    } else if (group == "from_double") {
      const std::uint64_t bits = hex64(row.input);
      double x;
      std::memcpy(&x, &bits, 8);
      const ORVEX_Retcode r = Fixed16::fromDouble(v, x, row.scale);
      EXPECT_EQ(r, row.result) << label;
      if (r == ORVEX_OK) {
        EXPECT_EQ(print(v), print(Fixed16::fromInt128(parse(row.value)))) << label;
      }
    } else if (group == "to_decimal128") {
      Decimal128 d{};
      const ORVEX_Retcode r = Fixed16::toDecimal128(Fixed16::fromInt128(parse(row.input)), d,
                                                    row.scale);
      EXPECT_EQ(r, row.result) << label;
      if (r == ORVEX_OK) {
        char hex[33];
        std::snprintf(hex, sizeof hex, "%016llX%016llX", static_cast<unsigned long long>(d.high),
                      static_cast<unsigned long long>(d.low));
        EXPECT_STREQ(hex, row.value) << label;
      }
    } else if (group == "to_double") {
      double x = 0;
      EXPECT_EQ(Fixed16::toDouble(Fixed16::fromInt128(parse(row.input)), x, row.scale), ORVEX_OK);
      std::uint64_t bits;
      std::memcpy(&bits, &x, 8);
      EXPECT_EQ(bits, hex64(row.value)) << label;
    } else {
      ADD_FAILURE() << label;
    }
    ++checked;
  }
  EXPECT_GT(checked, 300u);
}

TEST(Fixed16, DigitsInAndOut) {
  const std::uint8_t d12345[] = {1, 2, 3, 4, 5};
  const std::uint8_t d1235[] = {1, 2, 3, 5};
  const std::uint8_t nine[] = {9};
  Fixed16 v{};
  EXPECT_EQ(Fixed16::fromDigits(v, d12345, 5, -2, false), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 123);
  EXPECT_EQ(Fixed16::fromDigits(v, d12345, 5, -2, true), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 123);
  EXPECT_EQ(Fixed16::fromDigits(v, d1235, 4, -1, true), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 124);
  EXPECT_EQ(Fixed16::fromDigits(v, nine, 1, -1, true), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 1);
  EXPECT_EQ(Fixed16::fromDigits(v, d12345, 5, -6, true), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 0);
  std::vector<std::uint8_t> many(38, 7);
  EXPECT_EQ(Fixed16::fromDigits(v, many.data(), 38, 0, false), ORVEX_OK);
  EXPECT_EQ(Fixed16::fromDigits(v, many.data(), 38, 1, false), ORVEX_OVERFLOW);
  std::vector<std::uint8_t> zeros(40, 0);
  EXPECT_EQ(Fixed16::fromDigits(v, zeros.data(), 40, 0, false), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 0);
  EXPECT_EQ(Fixed16::fromDigits(v, d12345, -1, 0, false), ORVEX_NOT_OK);

  std::uint8_t digits[Fixed16::DIGIT_AREA];
  ASSERT_EQ(Fixed16::toDigits(Fixed16::fromInt128(-1), digits), 1u);
  EXPECT_EQ(digits[0], 1);
  const Fixed16 smallest = Fixed16::fromInt128(static_cast<int128>(Fixed16::uint128{1} << 127));
  ASSERT_EQ(Fixed16::toDigits(smallest, digits), 39u);
  std::string text;
  for (int i = 0; i < 39; ++i) text += static_cast<char>('0' + digits[i]);
  EXPECT_EQ(text, "170141183460469231731687303715884105728");
  EXPECT_EQ(print(smallest), "-" + text);

  EXPECT_TRUE(Fixed16::exceedsDigits(Fixed16::fromInt128(0), 0));
  EXPECT_TRUE(Fixed16::exceedsDigits(Fixed16::fromInt128(1000000000000000000), 18));
  EXPECT_FALSE(Fixed16::exceedsDigits(Fixed16::fromInt128(999999999999999999), 18));
  EXPECT_TRUE(Fixed16::exceedsDigits(Fixed16{0, 1}, 18));
  EXPECT_FALSE(Fixed16::exceedsDigits(smallest, 39));
  EXPECT_TRUE(Fixed16::exceedsDigits64(INT64_MIN, 18));
  EXPECT_FALSE(Fixed16::exceedsDigits64(INT64_MIN, 19));
  EXPECT_FALSE(Fixed16::exceedsDigits64(99, 2));
  EXPECT_TRUE(Fixed16::exceedsDigits64(-100, 2));
}

TEST(Fixed16, ScalingAndLimits) {
  Fixed16 v = Fixed16::fromInt128(4);
  EXPECT_FALSE(Fixed16::scaleByPowerOfTen(v, 38));
  v = Fixed16::fromInt128(1);
  ASSERT_TRUE(Fixed16::scaleByPowerOfTen(v, 38));
  EXPECT_EQ(print(v), "1" + std::string(38, '0'));
  v = Fixed16::fromInt128(-123456);
  EXPECT_EQ(Fixed16::rescale(v, -2), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), -1234);

  // 35 nines stay 34 nines; ...45 rounds the 34th digit up.
  v = Fixed16::fromInt128(parse(std::string(35, '9')));
  EXPECT_EQ(Fixed16::limitTo34Digits(v), 1);
  EXPECT_EQ(print(v), std::string(34, '9'));
  v = Fixed16::fromInt128(parse(std::string(33, '1') + "45"));
  EXPECT_EQ(Fixed16::limitTo34Digits(v), 1);
  EXPECT_EQ(print(v), std::string(33, '1') + "5");

  // The largest float lies beyond every Fixed16; the smallest normal one
  // (1.1754943508222875e-38) does not.
  float f = 0;
  EXPECT_EQ(Fixed16::toFloat(Fixed16::fromInt128(1), f, 38), ORVEX_OVERFLOW);
  EXPECT_EQ(Fixed16::toFloat(Fixed16::fromInt128(-1), f, 38), ORVEX_OVERFLOW);
  EXPECT_EQ(Fixed16::toFloat(Fixed16::fromInt128(2), f, 38), ORVEX_OK);
  EXPECT_EQ(f, 2e-38f);
  EXPECT_EQ(Fixed16::toFloat(Fixed16::fromInt128(0), f, 0), ORVEX_OK);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(Fixed16::toFloat(Fixed16::fromInt128(1), f, 39), ORVEX_NOT_OK);

  // A float converts from its own binary value: 0.1f lies above 0.1.
  EXPECT_EQ(Fixed16::fromFloat(v, 0.1f, 9), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 100000001);
  EXPECT_EQ(Fixed16::fromDouble(v, 0.1, 9), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 100000000);
}

TEST(Fixed16, PackedAndNumericStructures) {
  Fixed16 v{};
  const auto packed = testing_support::unhex("01234D");
  EXPECT_EQ(Fixed16::fromPackedDecimal(v, packed.data(), 3, 2, 4), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), -123400);
  const auto badSign = testing_support::unhex("012349");
  EXPECT_EQ(Fixed16::fromPackedDecimal(v, badSign.data(), 3, 2, 4), ORVEX_NOT_OK);
  const auto badDigit = testing_support::unhex("01A34C");
  EXPECT_EQ(Fixed16::fromPackedDecimal(v, badDigit.data(), 3, 0, 0), ORVEX_NOT_OK);
  std::vector<std::uint8_t> nines(20, 0x99);
  nines[19] = 0x9C;  // 39 nines
  EXPECT_EQ(Fixed16::fromPackedDecimal(v, nines.data(), 20, 0, 0), ORVEX_OVERFLOW);
  const std::vector<std::uint8_t> zeros(5, 0);
  EXPECT_EQ(Fixed16::fromPackedDecimal(v, zeros.data(), 5, 0, 0), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 0);
  // 39 significant digits at a source scale of 2 keep their leading 38 or
  // 39 digits, the rest read as zeros: the value is cut, not wrapped.
  std::vector<std::uint8_t> long39(21, 0x11);
  long39[0] = 0x01;
  long39[20] = 0x1C;
  EXPECT_EQ(Fixed16::fromPackedDecimal(v, long39.data(), 21, 4, 0), ORVEX_OK);
  EXPECT_EQ(print(v), std::string(37, '1'));
  EXPECT_EQ(Fixed16::fromPackedDecimal(v, packed.data(), -1, 0, 0), ORVEX_NOT_OK);

  OdbcNumeric n{};
  n.scale = 3;
  n.sign = 1;
  n.val[0] = 55;
  EXPECT_EQ(Fixed16::fromNumericStruct(v, n, 0x7FFF, 2), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 5);
  EXPECT_EQ(Fixed16::fromNumericStruct(v, n, 1, 2), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 550);
  n.sign = 2;
  EXPECT_EQ(Fixed16::fromNumericStruct(v, n, 0x7FFF, 2), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), -5);
  n.scale = -2;
  n.sign = 0;
  EXPECT_EQ(Fixed16::fromNumericStruct(v, n, 0x7FFF, 0), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), -5500);
  n.val[15] = 0x80;
  EXPECT_EQ(Fixed16::fromNumericStruct(v, n, 0x7FFF, 0), ORVEX_OVERFLOW);
  EXPECT_EQ(Fixed16::fromNumericStruct(v, n, 0x7FFF, 39), ORVEX_NOT_OK);
}

TEST(Fixed16, TheScannerReadsEveryUnitWidthInPlace) {
  // " -7e1 " at scale 1 in each encoding gives -700; a unit beyond U+007E
  // or with a high byte set is no character of the number.
  const char ascii[] = " -7e1 ";
  struct Form {
    std::int32_t hostType;
    int unit;
    bool bigEndian;
  };
  for (const Form f : {Form{ORVEX_HOSTTYPE_UCS2_BE, 2, true}, Form{ORVEX_HOSTTYPE_UCS2_LE, 2, false},
                       Form{ORVEX_HOSTTYPE_UCS4_BE, 4, true}, Form{ORVEX_HOSTTYPE_UCS4_LE, 4, false},
                       Form{ORVEX_HOSTTYPE_UTF8, 1, false}}) {
    SCOPED_TRACE(f.hostType);
    std::vector<std::uint8_t> text;
    for (const char c : std::string(ascii)) {
      for (int i = 0; i < f.unit; ++i) {
        const bool code = f.bigEndian ? i == f.unit - 1 : i == 0;
        text.push_back(code ? static_cast<std::uint8_t>(c) : 0);
      }
    }
    Fixed16 v{};
    ASSERT_EQ(Fixed16::fromString(v, f.hostType, text.data(), static_cast<std::int64_t>(text.size()),
                                  1, '.'),
              ORVEX_OK);
    EXPECT_EQ(v.toInt128(), -700);
    if (f.unit > 1) {
      text[f.bigEndian ? 0 : 1] = 0x06;  // U+0620 in place of the blank
      EXPECT_EQ(Fixed16::fromString(v, f.hostType, text.data(),
                                    static_cast<std::int64_t>(text.size()), 1, '.'),
                ORVEX_NOT_OK);
      // Half a unit at the end is no character either.
      EXPECT_EQ(Fixed16::fromString(v, f.hostType, text.data() + f.unit,
                                    static_cast<std::int64_t>(text.size()) - f.unit - 1, 1, '.'),
                ORVEX_NOT_OK);
    }
  }
  // Nothing behind the given end, nor behind a zero unit, is read.
  const char bytes[] = {'4', '2', 0, 'x', 'y', 'z'};
  Fixed16 v{};
  EXPECT_EQ(Fixed16::fromString(v, ORVEX_HOSTTYPE_ASCII, bytes, 6, 0, '.'), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 42);
  EXPECT_EQ(Fixed16::fromString(v, ORVEX_HOSTTYPE_ASCII, "12345", 2, 0, '.'), ORVEX_OK);
  EXPECT_EQ(v.toInt128(), 12);
  EXPECT_EQ(Fixed16::fromString(v, ORVEX_HOSTTYPE_BINARY, "1", 1, 0, '.'), ORVEX_NOT_OK);
  EXPECT_EQ(Fixed16::fromAsciiString(v, "abc", nullptr, 2, '.'), ORVEX_NOT_OK);
}

}  // namespace
}  // namespace ORVEX
