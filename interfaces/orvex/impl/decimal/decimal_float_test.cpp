#include "interfaces/orvex/impl/decimal/decimal_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>

#include "interfaces/orvex/impl/decimal/testing/decimal_values.h"

namespace ORVEX {
namespace {

using testing::coefficientOf;
using testing::d128;
using testing::d64;
using testing::digitsOf;
using testing::show;
using testing::show64;
using testing::uint128;
using testing::wide;

// The declet of three digits in a DPD decimal64 whose other fields are 0:
// the lowest declet of the coefficient continuation.
std::uint32_t decletOf(std::uint32_t n) {
  return static_cast<std::uint32_t>(decFloat64BidToDpd(d64(n, -398)) & 0x3FF);
}

TEST(DenselyPackedDecimal, DecletsRoundTripAndEveryPatternDecodes) {
  std::set<std::uint32_t> canonical;
  for (std::uint32_t n = 0; n < 1000; ++n) {
    const std::uint32_t declet = decletOf(n);
    canonical.insert(declet);
    EXPECT_EQ(decFloat64DpdToBid(declet), d64(n, -398)) << n;
  }
  EXPECT_EQ(canonical.size(), 1000u);
  // The 24 patterns no value encodes to still decode to 0-999.
  int redundant = 0;
  for (std::uint32_t declet = 0; declet < 1024; ++declet) {
    const std::uint64_t bid = decFloat64DpdToBid(declet);
    EXPECT_LT(bid & ((std::uint64_t{1} << 53) - 1), 1000u) << declet;
    redundant += canonical.count(declet) == 0 ? 1 : 0;
  }
  EXPECT_EQ(redundant, 24);
  // Values of the standard's declet table.
  EXPECT_EQ(decletOf(0), 0x000u);
  EXPECT_EQ(decletOf(9), 0x009u);
  EXPECT_EQ(decletOf(10), 0x010u);
  EXPECT_EQ(decletOf(99), 0x05Fu);
  EXPECT_EQ(decletOf(999), 0x0FFu);
  EXPECT_EQ(decletOf(888), 0x06Eu);
  EXPECT_EQ(decletOf(750), 0x3D0u);
}

TEST(DenselyPackedDecimal, KnownEncodings) {
  struct Case64 {
    std::uint64_t bid;
    std::uint64_t dpd;
  };
  const Case64 cases64[] = {
      {d64(750, -2, true), 0xA2300000000003D0ull},  // -7.50
      {d64(750, 1, true), 0xA23C0000000003D0ull},   // -7.50E+3
      {d64(1, 0), 0x2238000000000001ull},           // 1
      {d64(9999999999999999ull, 369), 0x77FCFF3FCFF3FCFFull},
      {d64(0, -398), 0x0000000000000000ull},
      {0x7800000000000000ull, 0x7800000000000000ull},  // infinity
      {0xF800000000000000ull, 0xF800000000000000ull},  // minus infinity
      {0x7C00000000000000ull, 0x7C00000000000000ull},  // NaN
      {0x7E00000000000005ull, 0x7E00000000000005ull},  // signalling NaN, payload 5
  };
  for (const Case64& c : cases64) {
    EXPECT_EQ(decFloat64BidToDpd(c.bid), c.dpd) << std::hex << c.bid;
    EXPECT_EQ(decFloat64DpdToBid(c.dpd), c.bid) << std::hex << c.dpd;
  }
  const Decimal128 one = d128("1", 0);
  const Decimal128 oneDpd = decFloat128BidToDpd(one);
  EXPECT_EQ(oneDpd.high, 0x2208000000000000ull);
  EXPECT_EQ(oneDpd.low, 1u);
  EXPECT_EQ(decFloat128DpdToBid(oneDpd), one);
  const Decimal128 largest = d128("9999999999999999999999999999999999", 6111);
  const Decimal128 largestDpd = decFloat128BidToDpd(largest);
  EXPECT_EQ(largestDpd.high, 0x77FFCFF3FCFF3FCFull);
  EXPECT_EQ(largestDpd.low, 0xF3FCFF3FCFF3FCFFull);
}

TEST(DenselyPackedDecimal, NonCanonicalInputsBecomeCanonical) {
  // A BID decimal64 with coefficient 10^16 (large form) reads as zero with
  // the same exponent.
  const std::uint64_t tooLarge = d64(10000000000000000ull, 5);
  EXPECT_EQ(decFloat64DpdToBid(decFloat64BidToDpd(tooLarge)), d64(0, 5));
  // A DPD infinity with trailing bits set is the canonical infinity.
  EXPECT_EQ(decFloat64DpdToBid(0x78000000000003FFull), 0x7800000000000000ull);
  EXPECT_EQ(decFloat64BidToDpd(0xF8000000000003FFull), 0xF800000000000000ull);
  const Decimal128 dpdInfinity = {0xFFFF, 0x7800000000001234ull};
  EXPECT_EQ(decFloat128DpdToBid(dpdInfinity), (Decimal128{0, 0x7800000000000000ull}));
  // A NaN payload above the largest canonical one becomes 0.
  EXPECT_EQ(decFloat64BidToDpd(0x7C03FFFFFFFFFFFFull), 0x7C00000000000000ull);
  // A decimal128 coefficient above 10^34 - 1 reads as zero.
  const Decimal128 over = Decimal128::make(false, Decimal128::COEFFICIENT_HIGH_MASK, ~0ull, 0);
  EXPECT_EQ(decFloat128DpdToBid(decFloat128BidToDpd(over)), d128("0", 0));
}

TEST(DenselyPackedDecimal, RandomCanonicalValuesRoundTrip) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const bool negative = (random() & 1) != 0;
    const int digits = static_cast<int>(random() % 17);
    std::uint64_t c = 0;
    for (int k = 0; k < digits; ++k) c = c * 10 + random() % 10;
    const auto e = static_cast<std::int32_t>(random() % 768) - 398;
    const std::uint64_t bid = d64(c, e, negative);
    EXPECT_EQ(decFloat64DpdToBid(decFloat64BidToDpd(bid)), bid) << show64(bid);

    uint128 c128 = 0;
    const int digits128 = static_cast<int>(random() % 35);
    for (int k = 0; k < digits128; ++k) c128 = c128 * 10 + random() % 10;
    const auto e128 = static_cast<std::int32_t>(random() % 12288) - 6176;
    const Decimal128 v = Decimal128::make(negative, static_cast<std::uint64_t>(c128 >> 64),
                                          static_cast<std::uint64_t>(c128), e128);
    EXPECT_EQ(decFloat128DpdToBid(decFloat128BidToDpd(v)), v) << show(v);

    // NaNs keep sign, signalling bit and payload.
    const std::uint64_t nan64 = (negative ? 0xFC00000000000000ull : 0x7C00000000000000ull) |
                                ((random() & 1) << 57) | (c % 1000000000000000ull);
    EXPECT_EQ(decFloat64DpdToBid(decFloat64BidToDpd(nan64)), nan64);
    const uint128 payload = c128 % testing::wide("1000000000000000000000000000000000");
    const Decimal128 nan128 = {static_cast<std::uint64_t>(payload),
                               (negative ? 0xFC00000000000000ull : 0x7C00000000000000ull) |
                                   ((random() & 1) << 57) |
                                   static_cast<std::uint64_t>(payload >> 64)};
    EXPECT_EQ(decFloat128DpdToBid(decFloat128BidToDpd(nan128)), nan128);
  }
}

TEST(DecimalWidening, WideningThenNarrowingReturnsTheInputWithoutFlags) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t c = 0;
    const int digits = static_cast<int>(random() % 17);
    for (int k = 0; k < digits; ++k) c = c * 10 + random() % 10;
    const std::uint64_t bid =
        d64(c, static_cast<std::int32_t>(random() % 768) - 398, (random() & 1) != 0);
    DecimalStatusFlags status = 0;
    const Decimal128 wide = decFloat64ToDecimal128(bid, status);
    EXPECT_EQ(decimal128ToDecimal64(wide, DECIMAL_ROUND_HALF_EVEN, status), bid) << show64(bid);
    EXPECT_EQ(status, 0u) << show64(bid);
  }
}

TEST(DecimalWidening, SpecialValues) {
  DecimalStatusFlags status = 0;
  EXPECT_EQ(decFloat64ToDecimal128(d64(10000000000000000ull, 3, true), status), d128("0", 3, true));
  EXPECT_EQ(decFloat64ToDecimal128(0xF800000000000000ull, status),
            (Decimal128{0, 0xF800000000000000ull}));
  EXPECT_EQ(status, 0u);
  // A NaN payload keeps its digits at the top: times 10^18.
  const Decimal128 nan = decFloat64ToDecimal128(0x7C00000000000007ull, status);
  EXPECT_EQ(nan.high >> 58, 0x1Fu);
  EXPECT_EQ(coefficientOf(nan) & ((uint128{1} << 110) - 1), wide("7000000000000000000"));
  EXPECT_EQ(status, 0u);
  decFloat64ToDecimal128(0x7E00000000000007ull, status);
  EXPECT_EQ(status, DECIMAL_INVALID);
}

struct Narrowing {
  Decimal128 value;
  DecimalRoundingMode mode;
  std::uint64_t expected;
  DecimalStatusFlags flags;
};

TEST(DecimalNarrowing, RoundingOverflowUnderflowAndZeros) {
  constexpr auto EVEN = DECIMAL_ROUND_HALF_EVEN;
  constexpr DecimalStatusFlags INEXACT = DECIMAL_INEXACT;
  constexpr DecimalStatusFlags OVER = DECIMAL_OVERFLOW | DECIMAL_INEXACT;
  constexpr DecimalStatusFlags UNDER = DECIMAL_UNDERFLOW | DECIMAL_INEXACT;
  const Narrowing cases[] = {
      // 17 digits at exponent 0 become 16 digits at exponent 1.
      {d128("12345678901234567", 0), EVEN, d64(1234567890123457, 1), INEXACT},
      {d128("12345678901234565", 0), EVEN, d64(1234567890123456, 1), INEXACT},
      {d128("12345678901234575", 0), EVEN, d64(1234567890123458, 1), INEXACT},
      {d128("12345678901234565", 0), DECIMAL_ROUND_HALF_AWAY, d64(1234567890123457, 1), INEXACT},
      {d128("12345678901234569", 0), DECIMAL_ROUND_TOWARD_ZERO, d64(1234567890123456, 1), INEXACT},
      {d128("12345678901234561", 0), DECIMAL_ROUND_UPWARD, d64(1234567890123457, 1), INEXACT},
      {d128("12345678901234561", 0, true), DECIMAL_ROUND_UPWARD, d64(1234567890123456, 1, true),
       INEXACT},
      {d128("12345678901234561", 0, true), DECIMAL_ROUND_DOWNWARD, d64(1234567890123457, 1, true),
       INEXACT},
      {d128("12345678901234560", 0), EVEN, d64(1234567890123456, 1), 0},
      // A carry to 10^16.
      {d128("99999999999999995", 0), EVEN, d64(1000000000000000, 2), INEXACT},
      // Overflow at the top of decimal128.
      {d128("9999999999999999999999999999999999", 6111), EVEN, 0x7800000000000000ull, OVER},
      {d128("9999999999999999999999999999999999", 6111), DECIMAL_ROUND_TOWARD_ZERO,
       DECIMAL64_LARGEST, OVER},
      {d128("9999999999999999999999999999999999", 6111, true), DECIMAL_ROUND_DOWNWARD,
       0xF800000000000000ull, OVER},
      {d128("9999999999999999999999999999999999", 6111, true), DECIMAL_ROUND_UPWARD,
       0x8000000000000000ull | DECIMAL64_LARGEST, OVER},
      {d128("1", 400), EVEN, 0x7800000000000000ull, OVER},
      // Clamping: 1E370 is 10E369, without a flag.
      {d128("1", 370), EVEN, d64(10, 369), 0},
      {d128("1", 384), EVEN, d64(1000000000000000, 369), 0},
      // Subnormal results.
      {d128("5", -399), EVEN, d64(0, -398), UNDER},
      {d128("15", -399), EVEN, d64(2, -398), UNDER},
      {d128("1", -420), DECIMAL_ROUND_UPWARD, d64(1, -398), UNDER},
      {d128("1", -420, true), DECIMAL_ROUND_DOWNWARD, d64(1, -398, true), UNDER},
      {d128("1", -420), EVEN, d64(0, -398), UNDER},
      {d128("123", -400), EVEN, d64(1, -398), UNDER},
      {d128("100", -400), EVEN, d64(1, -398), 0},  // exact subnormal: no flag
      {d128("12345678901234567890", -410), EVEN, d64(12345679, -398), UNDER},
      {d128("12345678901234567890", -440), DECIMAL_ROUND_UPWARD, d64(1, -398), UNDER},
      // Zeros keep their sign; the exponent is held to the range.
      {d128("0", 6000), EVEN, d64(0, 767 - 398), 0},
      {d128("0", -6000, true), EVEN, d64(0, -398, true), 0},
      {d128("0", 7), EVEN, d64(0, 7), 0},
  };
  for (const Narrowing& c : cases) {
    DecimalStatusFlags status = 0;
    const std::uint64_t got = decimal128ToDecimal64(c.value, c.mode, status);
    EXPECT_EQ(got, c.expected) << show(c.value) << " mode " << c.mode << ": " << show64(got);
    EXPECT_EQ(status, c.flags) << show(c.value) << " mode " << c.mode;
  }
}

TEST(DecimalNarrowing, NaNsAndInfinities) {
  DecimalStatusFlags status = 0;
  const Decimal128 nan = {static_cast<std::uint64_t>(wide("7000000000000000012")),
                          0xFC00000000000000ull};
  EXPECT_EQ(decimal128ToDecimal64(nan, DECIMAL_ROUND_HALF_EVEN, status), 0xFC00000000000007ull);
  EXPECT_EQ(status, 0u);
  const Decimal128 signalling = {5, 0x7E00000000000000ull};
  EXPECT_EQ(decimal128ToDecimal64(signalling, DECIMAL_ROUND_HALF_EVEN, status),
            0x7C00000000000000ull);
  EXPECT_EQ(status, DECIMAL_INVALID);
  status = 0;
  EXPECT_EQ(decimal128ToDecimal64({0, 0xF800000000000000ull}, DECIMAL_ROUND_HALF_EVEN, status),
            0xF800000000000000ull);
  EXPECT_EQ(status, 0u);
}

TEST(DecimalPack, CarryClampAndInexactOnEntry) {
  DecimalStatusFlags status = 0;
  EXPECT_EQ(decimal64Pack(false, 10, 10000000000000000ull, DECIMAL_ROUND_HALF_EVEN, status),
            d64(1000000000000000ull, 11 - 398));
  EXPECT_EQ(status, 0u);
  // A subnormal result whose division is exact reports underflow when the
  // status word already says inexact.
  status = DECIMAL_INEXACT;
  EXPECT_EQ(decimal64Pack(false, -1, 10, DECIMAL_ROUND_HALF_EVEN, status), d64(1, -398));
  EXPECT_EQ(status, DECIMAL_INEXACT | DECIMAL_UNDERFLOW);
  status = 0;
  EXPECT_EQ(decimal64Pack(false, -1, 10, DECIMAL_ROUND_HALF_EVEN, status), d64(1, -398));
  EXPECT_EQ(status, 0u);
  // The large form above 2^53.
  EXPECT_EQ(decimal64Pack(true, 398, 9999999999999999ull, DECIMAL_ROUND_HALF_EVEN, status),
            d64(9999999999999999ull, 0, true));
  EXPECT_EQ((d64(9999999999999999ull, 0) >> 61) & 3, 3u);
}

struct Binary {
  double value;
  const char* coefficient;
  std::int32_t exponent;
  DecimalStatusFlags flags;
};

TEST(BinaryToDecimal, ExactWhenShortElseThirtyFourDigits) {
  const Binary doubles[] = {
      {3.0, "3", 0, 0},
      {0.5, "5", -1, 0},
      {-0.75, "75", -2, 0},
      {1024.0, "1024", 0, 0},
      {0.1, "1000000000000000055511151231257827", -34, DECIMAL_INEXACT},
      {1e300, "1000000000000000052504760255204420", 267, DECIMAL_INEXACT},
      {9007199254740992.0 * 1e16, "90071992547409920000000000000000", 0, 0},
      {std::ldexp(1.0, -48), "3552713678800500929355621337890625", -48, 0},
      {std::ldexp(1.0, 113), "1038459371706965525706099265844019", 1, DECIMAL_INEXACT},
      {std::numeric_limits<double>::max(), "1797693134862315708145274237317044", 275,
       DECIMAL_INEXACT},
      {std::numeric_limits<double>::denorm_min(), "4940656458412465441765687928682214", -357,
       DECIMAL_INEXACT | DECIMAL_SUBNORMAL_OPERAND},
  };
  for (const Binary& c : doubles) {
    DecimalStatusFlags status = 0;
    const Decimal128 got = doubleToDecimal128(c.value, DECIMAL_ROUND_HALF_EVEN, status);
    EXPECT_EQ(show(got), std::string(c.value < 0 ? "-" : "") + c.coefficient + "E" +
                             std::to_string(c.exponent))
        << c.value;
    EXPECT_EQ(status, c.flags) << c.value;
  }
  DecimalStatusFlags status = 0;
  EXPECT_EQ(show(floatToDecimal128(0.1f, DECIMAL_ROUND_HALF_EVEN, status)),
            "100000001490116119384765625E-27");
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(show(floatToDecimal128(-0.0f, DECIMAL_ROUND_HALF_EVEN, status)), "-0E0");
  EXPECT_EQ(show(floatToDecimal128(std::numeric_limits<float>::denorm_min(),
                                   DECIMAL_ROUND_TOWARD_ZERO, status)),
            "1401298464324817070923729583289916E-78");
  EXPECT_EQ(status, DECIMAL_SUBNORMAL_OPERAND | DECIMAL_INEXACT);
}

TEST(BinaryToDecimal, RoundingModesAtTheThirtyFifthDigit) {
  // 2^-49 = 1.7763568394002504646778106689453125E-15: 35 digits, the last a 5.
  const double tie = std::ldexp(1.0, -49);
  const struct {
    DecimalRoundingMode mode;
    double value;
    const char* expected;
  } cases[] = {
      {DECIMAL_ROUND_HALF_EVEN, tie, "1776356839400250464677810668945312E-48"},
      {DECIMAL_ROUND_HALF_AWAY, tie, "1776356839400250464677810668945313E-48"},
      {DECIMAL_ROUND_UPWARD, tie, "1776356839400250464677810668945313E-48"},
      {DECIMAL_ROUND_DOWNWARD, -tie, "-1776356839400250464677810668945313E-48"},
      {DECIMAL_ROUND_UPWARD, -tie, "-1776356839400250464677810668945312E-48"},
      {DECIMAL_ROUND_TOWARD_ZERO, tie, "1776356839400250464677810668945312E-48"},
  };
  for (const auto& c : cases) {
    DecimalStatusFlags status = 0;
    EXPECT_EQ(show(doubleToDecimal128(c.value, c.mode, status)), c.expected) << c.mode;
    EXPECT_EQ(status, DECIMAL_INEXACT);
  }
}

TEST(BinaryToDecimal, NaNsAndInfinities) {
  DecimalStatusFlags status = 0;
  const Decimal128 inf =
      doubleToDecimal128(-std::numeric_limits<double>::infinity(), DECIMAL_ROUND_HALF_EVEN, status);
  EXPECT_EQ(inf, (Decimal128{0, 0xF800000000000000ull}));
  const Decimal128 quiet = doubleToDecimal128(std::bit_cast<double>(0x7FF8000000000003ull),
                                              DECIMAL_ROUND_HALF_EVEN, status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(quiet.high >> 57, 0x3Eu);  // quiet NaN
  EXPECT_EQ(coefficientOf(quiet) & ((uint128{1} << 110) - 1), uint128{3} << 59);
  const Decimal128 signalling =
      floatToDecimal128(std::bit_cast<float>(0x7F800001u), DECIMAL_ROUND_HALF_EVEN, status);
  EXPECT_EQ(status, DECIMAL_INVALID);
  EXPECT_EQ(signalling.high >> 57, 0x3Eu);
  EXPECT_EQ(coefficientOf(signalling) & ((uint128{1} << 110) - 1), uint128{1} << 88);
  // A payload that reaches 10^33 after the shift becomes 0.
  status = 0;
  const Decimal128 big = doubleToDecimal128(std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull),
                                            DECIMAL_ROUND_HALF_EVEN, status);
  EXPECT_EQ(coefficientOf(big) & ((uint128{1} << 110) - 1), 0u);
}

struct Quantize {
  Decimal128 x;
  Decimal128 y;
  DecimalRoundingMode mode;
  const char* expected;
  DecimalStatusFlags flags;
};

TEST(DecimalQuantize, RoundsToTheExponentOfTheQuantum) {
  const Decimal128 hundredth = d128("1", -2);
  const Decimal128 tenMillionth = d128("1", -7);
  const Quantize cases[] = {
      {d128("1005", -3), hundredth, DECIMAL_ROUND_HALF_EVEN, "100E-2", DECIMAL_INEXACT},
      {d128("1015", -3), hundredth, DECIMAL_ROUND_HALF_EVEN, "102E-2", DECIMAL_INEXACT},
      {d128("1005", -3), hundredth, DECIMAL_ROUND_HALF_AWAY, "101E-2", DECIMAL_INEXACT},
      {d128("1001", -3, true), hundredth, DECIMAL_ROUND_DOWNWARD, "-101E-2", DECIMAL_INEXACT},
      {d128("1001", -3, true), hundredth, DECIMAL_ROUND_UPWARD, "-100E-2", DECIMAL_INEXACT},
      {d128("4", -9), tenMillionth, DECIMAL_ROUND_HALF_EVEN, "0E-7", DECIMAL_INEXACT},
      {d128("4", -9), tenMillionth, DECIMAL_ROUND_UPWARD, "1E-7", DECIMAL_INEXACT},
      {d128("4", -9, true), tenMillionth, DECIMAL_ROUND_DOWNWARD, "-1E-7", DECIMAL_INEXACT},
      {d128("12", 3), hundredth, DECIMAL_ROUND_HALF_EVEN, "1200000E-2", 0},
      {d128("0", 50, true), hundredth, DECIMAL_ROUND_HALF_EVEN, "-0E-2", 0},
      {d128("6", -1), d128("1", 0), DECIMAL_ROUND_HALF_EVEN, "1E0", DECIMAL_INEXACT},
      {d128("5", -1), d128("1", 0), DECIMAL_ROUND_HALF_EVEN, "0E0", DECIMAL_INEXACT},
  };
  for (const Quantize& c : cases) {
    DecimalStatusFlags status = 0;
    EXPECT_EQ(show(decimal128Quantize(c.x, c.y, c.mode, status)), c.expected) << show(c.x);
    EXPECT_EQ(status, c.flags) << show(c.x);
  }
}

TEST(DecimalQuantize, InvalidOperations) {
  DecimalStatusFlags status = 0;
  EXPECT_EQ(decimal128Quantize(d128("1", 40), d128("1", -7), DECIMAL_ROUND_HALF_EVEN, status),
            DECIMAL128_DEFAULT_NAN);
  EXPECT_EQ(status, DECIMAL_INVALID);
  const Decimal128 inf = {0, 0x7800000000000000ull};
  status = 0;
  EXPECT_EQ(decimal128Quantize(inf, d128("1", 0), DECIMAL_ROUND_HALF_EVEN, status),
            DECIMAL128_DEFAULT_NAN);
  EXPECT_EQ(status, DECIMAL_INVALID);
  status = 0;
  EXPECT_EQ(decimal128Quantize(inf, inf, DECIMAL_ROUND_HALF_EVEN, status), inf);
  EXPECT_EQ(status, 0u);
  const Decimal128 signalling = {9, 0xFE00000000000000ull};
  EXPECT_EQ(decimal128Quantize(d128("1", 0), signalling, DECIMAL_ROUND_HALF_EVEN, status),
            (Decimal128{9, 0xFC00000000000000ull}));
  EXPECT_EQ(status, DECIMAL_INVALID);
}

}  // namespace
}  // namespace ORVEX
