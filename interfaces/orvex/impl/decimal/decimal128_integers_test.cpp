// Decimal128 into integers of every width and into double: the result
// codes (0 exact, 1 NULL marker, 2 fraction dropped, 3 out of range or the
// infinity marker) against the integer part worked out here in 128-bit
// arithmetic and the standard library's limits; doubles against
// std::from_chars of the decimal text.
#include <gtest/gtest.h>

#include "zqt/base/wide_arithmetic.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX {
namespace {

using int128 = zqtc::impl::int128;

struct Value {
  bool negative;
  std::uint64_t coefficient;
  std::int32_t exponent;
};

// The integer part (truncated toward zero), or false beyond 2^100.
bool integerPart(const Value& v, int128& out, bool& fraction) {
  int128 c = v.coefficient;
  fraction = false;
  if (v.exponent >= 0) {
    for (std::int32_t i = 0; i < v.exponent; ++i) {
      if (c > (int128{1} << 100)) return false;
      c *= 10;
    }
  } else {
    for (std::int32_t i = 0; i < -v.exponent && c != 0; ++i) c /= 10;
    fraction = true;
  }
  out = v.negative ? -c : c;
  return true;
}

template <class I>
void expectConversion(const Value& v, int (*convert)(const Decimal128&, I&)) {
  const Decimal128 d = Decimal128::make(v.negative, 0, v.coefficient, v.exponent);
  I out = 42;
  const int r = convert(d, out);
  int128 whole = 0;
  bool fraction = false;
  const bool small = integerPart(v, whole, fraction);
  const bool negativeUnsigned =
      std::numeric_limits<I>::min() == 0 && v.negative && v.coefficient != 0;
  const bool fits = small && !negativeUnsigned && whole >= std::numeric_limits<I>::min() &&
                    whole <= std::numeric_limits<I>::max();
  if (!fits) {
    EXPECT_EQ(r, 3);
    EXPECT_EQ(out, 42);  // untouched
    return;
  }
  EXPECT_EQ(r, v.coefficient == 0 ? 0 : (fraction ? 2 : 0));
  EXPECT_EQ(static_cast<int128>(out), whole);
}

TEST(Decimal128Integers, EveryWidthAtItsBounds) {
  std::vector<Value> values;
  for (const std::uint64_t c : {0ull,
                                1ull,
                                5ull,
                                25ull,
                                127ull,
                                128ull,
                                255ull,
                                256ull,
                                260ull,
                                2559ull,
                                32767ull,
                                32768ull,
                                32769ull,
                                32770ull,
                                32779ull,
                                327700ull,
                                2147483647ull,
                                2147483648ull,
                                2147483649ull,
                                9223372036854775807ull,
                                9223372036854775808ull,
                                9223372036854775809ull,
                                18446744073709551615ull}) {
    for (const bool negative : {false, true}) {
      for (const std::int32_t e : {0, -1, -3, 1, 2, 19, -30}) values.push_back({negative, c, e});
    }
  }
  for (const Value& v : values) {
    SCOPED_TRACE(std::string(v.negative ? "-" : "") + std::to_string(v.coefficient) + "E" +
                 std::to_string(v.exponent));
    expectConversion<std::int16_t>(v, &Decimal128::toInt16);
    expectConversion<std::int32_t>(v, &Decimal128::toInt32);
    expectConversion<std::int64_t>(v, &Decimal128::toInt64);
    expectConversion<std::uint8_t>(v, &Decimal128::toUInt8);
  }
}

TEST(Decimal128Integers, MarkersAndTheWholeCoefficient) {
  std::int64_t out = 7;
  Decimal128 infinity{0, std::uint64_t{0x3000} << 49};
  EXPECT_EQ(Decimal128::toInt64(infinity, out), 3);
  Decimal128 null{0, 0x7000000000000000ull};
  EXPECT_EQ(Decimal128::toInt64(null, out), 1);
  double d = 7;
  EXPECT_EQ(Decimal128::toDouble(infinity, d), 3);
  EXPECT_EQ(Decimal128::toDouble(null, d), 1);
  EXPECT_EQ(d, 7);
  EXPECT_EQ(out, 7);
  // A 34-digit coefficient with its point inside: the integer part alone.
  Decimal128 wide = Decimal128::make(false, 0x1ED09BEAD87C0ull, 0x378D8E63FFFFFFFFull, -20);
  EXPECT_EQ(Decimal128::toInt64(wide, out), 2);  // 9999999999999999999999999999999999e-20
  EXPECT_EQ(out, 99999999999999);
  std::uint8_t small = 1;
  EXPECT_EQ(Decimal128::toUInt8(Decimal128::make(true, 0, 5, -1), small), 3);  // -0.5
  EXPECT_EQ(Decimal128::toUInt8(Decimal128::make(true, 0, 0, 0), small), 0);   // -0
  EXPECT_EQ(small, 0);
}

TEST(Decimal128Integers, DoublesAsTheDecimalText) {
  const std::pair<Value, const char*> cases[] = {
      {{false, 12345, -2}, "123.45"},
      {{true, 1, 400}, "-1e400"},
      {{false, 1, -400}, "1e-400"},
      {{false, 1, -320}, "1e-320"},
      {{false, 17976931348623157ull, 292}, "1.7976931348623157e308"},
      {{false, 9007199254740993ull, 0}, "9007199254740993"},
      {{true, 0, 5}, "0"},
  };
  for (const auto& [v, text] : cases) {
    SCOPED_TRACE(text);
    double got = 0;
    ASSERT_EQ(Decimal128::toDouble(Decimal128::make(v.negative, 0, v.coefficient, v.exponent), got),
              0);
    const std::string t(text);
    const bool negative = t[0] == '-';
    double want = 0;
    const auto r = std::from_chars(t.data() + (negative ? 1 : 0), t.data() + t.size(), want);
    if (r.ec == std::errc::result_out_of_range) {
      want = t.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
    }
    EXPECT_EQ(got, negative ? -want : want);
    EXPECT_EQ(std::signbit(got), negative);
  }
}

}  // namespace
}  // namespace ORVEX
