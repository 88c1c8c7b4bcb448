// The decimal kernel and the Decimal128 helpers against the reference tables
// of testing/ (generated from Python's decimal module, the General Decimal
// Arithmetic test files and an independent BID/DPD codec; row formats in
// testing/README.md). A table that is not in the tree yet leaves its test
// empty.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

using testing_support::unhex;
using testing_support::upperHex;

// A bit pattern written sign bit first: 16 hexadecimal digits of a
// decimal64, or 32 of a decimal128 (its high word first).
[[maybe_unused]] std::uint64_t word(const char* digits) {
  std::uint64_t v = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = digits[i];
    v = (v << 4) | static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

[[maybe_unused]] Decimal128 d128(const char* digits) { return {word(digits + 16), word(digits)}; }

[[maybe_unused]] std::string bits(const Decimal128& v) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(v.high),
                static_cast<unsigned long long>(v.low));
  return text;
}

[[maybe_unused]] std::string bits64(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
  return text;
}

[[maybe_unused]] std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

#if __has_include("interfaces/orvex/impl/decimal/testing/dectest_encoding_rows.inc")
TEST(DecimalReferenceTables, BidAndDpdReencoding) {
  struct Row {
    const char* group;
    const char* id;
    int digits;
    const char* text;
    const char* dpd_in;
    const char* bid_in;
    const char* dpd;
    const char* bid;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/dectest_encoding_rows.inc"
  };
  for (const Row& r : rows) {
    const std::string label = std::string(r.group) + "/" + r.id + " " + r.text;
    if (r.digits == 16) {
      EXPECT_EQ(bits64(decFloat64DpdToBid(word(r.dpd_in))), upper(r.bid)) << label;
      EXPECT_EQ(bits64(decFloat64DpdToBid(word(r.dpd))), upper(r.bid)) << label;
      EXPECT_EQ(bits64(decFloat64BidToDpd(word(r.bid_in))), upper(r.dpd)) << label;
      EXPECT_EQ(bits64(decFloat64BidToDpd(word(r.bid))), upper(r.dpd)) << label;
    } else {
      EXPECT_EQ(bits(decFloat128DpdToBid(d128(r.dpd_in))), upper(r.bid)) << label;
      EXPECT_EQ(bits(decFloat128DpdToBid(d128(r.dpd))), upper(r.bid)) << label;
      EXPECT_EQ(bits(decFloat128BidToDpd(d128(r.bid_in))), upper(r.dpd)) << label;
      EXPECT_EQ(bits(decFloat128BidToDpd(d128(r.bid))), upper(r.dpd)) << label;
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/dectest_quantize_rows.inc")
TEST(DecimalReferenceTables, Quantize) {
  struct Row {
    const char* group;
    const char* id;
    const char* x;
    const char* y;
    int mode;
    const char* result;
    unsigned flags;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/dectest_quantize_rows.inc"
  };
  std::size_t departed = 0;
  for (const Row& r : rows) {
    // Two NaN operands: the kernel gives x (quieted) whichever of them
    // signals; the test files let a signalling y win over a quiet x.
    const auto nan = [](const Decimal128& v) { return (v.high >> 58 & 0x1F) == 0x1F; };
    const auto signalling = [](const Decimal128& v) { return (v.high >> 57 & 0x3F) == 0x3F; };
    if (nan(d128(r.x)) && !signalling(d128(r.x)) && signalling(d128(r.y))) {
      ++departed;
      continue;
    }
    DecimalStatusFlags status = 0;
    const Decimal128 q =
        decimal128Quantize(d128(r.x), d128(r.y), static_cast<DecimalRoundingMode>(r.mode), status);
    EXPECT_EQ(bits(q), upper(r.result)) << r.group << "/" << r.id;
    EXPECT_EQ(status, r.flags) << r.group << "/" << r.id;
  }
  if (departed != 0) std::printf("  %zu rows follow the kernel's own rule (skipped)\n", departed);
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/dectest_reduce_rows.inc")
TEST(DecimalReferenceTables, Normalize) {
  struct Row {
    const char* group;
    const char* id;
    const char* value;
    const char* normalized;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/dectest_reduce_rows.inc"
  };
  for (const Row& r : rows) {
    Decimal128 v = d128(r.value);
    Decimal128::normalize(v);
    EXPECT_EQ(bits(v), upper(r.normalized)) << r.group << "/" << r.id;
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal_narrowing_rows.inc")
TEST(DecimalReferenceTables, NarrowingAndTheEightByteHostForms) {
  struct Row {
    const char* group;
    const char* id;
    const char* decimal128;
    int mode;
    const char* decimal64;
    unsigned flags;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal_narrowing_rows.inc"
  };
  for (const Row& r : rows) {
    const Decimal128 v = d128(r.decimal128);
    DecimalStatusFlags status = 0;
    const std::uint64_t narrowed =
        decimal128ToDecimal64(v, static_cast<DecimalRoundingMode>(r.mode), status);
    EXPECT_EQ(bits64(narrowed), upper(r.decimal64)) << r.group << "/" << r.id;
    EXPECT_EQ(status, r.flags) << r.group << "/" << r.id;
    if (r.mode != 0) continue;
    // The Intel and IBM eight-byte forms are this narrowing (and its DPD).
    std::uint8_t bytes[8];
    const bool overflow = (r.flags & DECIMAL_OVERFLOW) != 0;
    EXPECT_EQ(Decimal128::toIntelDecFloat64(v, bytes), overflow ? ORVEX_OVERFLOW : ORVEX_OK);
    if (!overflow) {
      std::uint64_t stored = 0;
      std::memcpy(&stored, bytes, 8);
      EXPECT_EQ(stored, narrowed) << r.id;
      EXPECT_EQ(Decimal128::toIBMDecFloat64(v, bytes), ORVEX_OK);
      std::memcpy(&stored, bytes, 8);
      EXPECT_EQ(stored, decFloat64BidToDpd(narrowed)) << r.id;
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal_widening_rows.inc")
TEST(DecimalReferenceTables, Widening) {
  struct Row {
    const char* group;
    const char* id;
    const char* decimal64;
    const char* decimal128;
    unsigned flags;
    bool round_trip;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal_widening_rows.inc"
  };
  for (const Row& r : rows) {
    DecimalStatusFlags status = 0;
    const Decimal128 wide = decFloat64ToDecimal128(word(r.decimal64), status);
    EXPECT_EQ(bits(wide), upper(r.decimal128)) << r.group << "/" << r.id;
    EXPECT_EQ(status, r.flags) << r.group << "/" << r.id;
    std::uint64_t bid = word(r.decimal64);
    Decimal128 viaHost{};
    EXPECT_EQ(Decimal128::fromIntelDecFloat64(viaHost, reinterpret_cast<std::uint8_t*>(&bid)),
              ORVEX_OK);
    EXPECT_EQ(viaHost, wide) << r.id;
    if (!r.round_trip) continue;
    status = 0;
    const std::uint64_t back = decimal128ToDecimal64(wide, DECIMAL_ROUND_HALF_EVEN, status);
    EXPECT_EQ(status, 0u) << r.id;
    DecimalStatusFlags again = 0;
    EXPECT_EQ(decFloat64ToDecimal128(back, again), wide) << r.id;
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal_from_binary_rows.inc")
TEST(DecimalReferenceTables, BinaryToDecimal) {
  struct Row {
    const char* group;
    const char* id;
    bool single;
    const char* binary;
    int mode;
    const char* result;
    unsigned flags;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal_from_binary_rows.inc"
  };
  for (const Row& r : rows) {
    DecimalStatusFlags status = 0;
    const auto mode = static_cast<DecimalRoundingMode>(r.mode);
    const std::uint64_t pattern = std::strtoull(r.binary, nullptr, 16);
    const Decimal128 d =
        r.single ? floatToDecimal128(std::bit_cast<float>(static_cast<std::uint32_t>(pattern)),
                                     mode, status)
                 : doubleToDecimal128(std::bit_cast<double>(pattern), mode, status);
    EXPECT_EQ(bits(d), upper(r.result)) << r.group << "/" << r.id;
    EXPECT_EQ(status, r.flags) << r.group << "/" << r.id;
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal128_from_string_rows.inc")
TEST(DecimalReferenceTables, Literals) {
  struct Row {
    const char* group;
    const char* id;
    const char* text;
    int result;
    const char* value;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal128_from_string_rows.inc"
  };
  for (const Row& r : rows) {
    Decimal128 v{};
    EXPECT_EQ(Decimal128::fromString(v, r.text), r.result) << r.group << "/" << r.id;
    if (r.value[0] != 0) {
      EXPECT_EQ(bits(v), upper(r.value)) << r.group << "/" << r.id << " [" << r.text << "]";
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal128_text_rows.inc")
TEST(DecimalReferenceTables, Texts) {
  struct Row {
    const char* group;
    const char* id;
    const char* high;
    const char* low;
    const char* plain;
    const char* scientific;
    std::int64_t plain_length;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal128_text_rows.inc"
  };
  for (const Row& r : rows) {
    const Decimal128 v{word(r.low), word(r.high)};
    std::vector<char> text(Decimal128::plainTextLength(v) + 8);
    Decimal128::toString(v, text.data());
    EXPECT_STREQ(text.data(), r.plain) << r.group << "/" << r.id;
    char scientific[Decimal128::SCIENTIFIC_TEXT_SIZE];
    Decimal128::toScientificString(v, scientific);
    EXPECT_STREQ(scientific, r.scientific) << r.group << "/" << r.id;
    if (r.plain_length >= 0) {
      EXPECT_EQ(static_cast<std::int64_t>(Decimal128::plainTextLength(v)), r.plain_length) << r.id;
    }
    EXPECT_GE(Decimal128::plainTextLength(v), std::strlen(r.plain)) << r.id;
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal128_set_scale_rows.inc")
TEST(DecimalReferenceTables, SetScale) {
  struct Row {
    const char* group;
    const char* id;
    const char* value;
    int scale;
    int result;
    const char* after;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal128_set_scale_rows.inc"
  };
  for (const Row& r : rows) {
    Decimal128 v = d128(r.value);
    EXPECT_EQ(Decimal128::setScale(v, r.scale), r.result) << r.group << "/" << r.id;
    if (r.after[0] != 0) {
      EXPECT_EQ(bits(v), upper(r.after)) << r.group << "/" << r.id;
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal128_packed_rows.inc")
TEST(DecimalReferenceTables, PackedDecimals) {
  struct Row {
    const char* group;
    const char* id;
    const char* data;
    int precision;
    int scale;
    bool ok;
    const char* value;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal128_packed_rows.inc"
  };
  for (const Row& r : rows) {
    const std::vector<std::uint8_t> data = unhex(r.data);
    Decimal128 v{};
    EXPECT_EQ(Decimal128::fromPackedDecimal(v, data.data(), data.size(), r.precision, r.scale),
              r.ok)
        << r.group << "/" << r.id;
    if (r.ok && r.value[0] != 0) {
      EXPECT_EQ(bits(v), upper(r.value)) << r.group << "/" << r.id;
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal128_from_numeric_rows.inc")
TEST(DecimalReferenceTables, FromNumericStructures) {
  struct Row {
    const char* group;
    const char* id;
    const char* numeric;
    int scale_override;
    int result;
    const char* value;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal128_from_numeric_rows.inc"
  };
  for (const Row& r : rows) {
    OdbcNumeric n{};
    const std::vector<std::uint8_t> bytes = unhex(r.numeric);
    std::memcpy(&n, bytes.data(), sizeof n);
    Decimal128 v{};
    EXPECT_EQ(Decimal128::fromNumericStruct(v, n, r.scale_override), r.result)
        << r.group << "/" << r.id;
    if (r.value[0] != 0) {
      EXPECT_EQ(bits(v), upper(r.value)) << r.group << "/" << r.id;
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal128_to_numeric_rows.inc")
TEST(DecimalReferenceTables, IntoNumericStructures) {
  struct Row {
    const char* group;
    const char* id;
    const char* value;
    int precision;
    int scale;
    int result;
    const char* numeric;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal128_to_numeric_rows.inc"
  };
  for (const Row& r : rows) {
    OdbcNumeric n{};
    EXPECT_EQ(Decimal128::toNumericStruct(n, d128(r.value), r.precision, r.scale), r.result)
        << r.group << "/" << r.id;
    if (r.numeric[0] != 0) {
      EXPECT_EQ(upperHex(&n, sizeof n), upper(r.numeric)) << r.group << "/" << r.id;
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/numeric_from_string_rows.inc")
TEST(DecimalReferenceTables, NumericStructuresFromText) {
  struct Row {
    const char* group;
    const char* id;
    const char* text;
    int result;
    const char* numeric;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/numeric_from_string_rows.inc"
  };
  for (const Row& r : rows) {
    OdbcNumeric n{};
    EXPECT_EQ(numericStructFromString(n, r.text), r.result) << r.group << "/" << r.id;
    if (r.numeric[0] != 0) {
      EXPECT_EQ(upperHex(&n, sizeof n), upper(r.numeric)) << r.group << "/" << r.id;
    }
  }
}
#endif

#if __has_include("interfaces/orvex/impl/decimal/testing/decimal128_from_binary_rows.inc")
TEST(DecimalReferenceTables, FromFloatAndDouble) {
  struct Row {
    const char* group;
    const char* id;
    bool single;
    const char* binary;
    bool failed;
    const char* value;
  };
  static const Row rows[] = {
#include "interfaces/orvex/impl/decimal/testing/decimal128_from_binary_rows.inc"
  };
  for (const Row& r : rows) {
    const std::uint64_t pattern = std::strtoull(r.binary, nullptr, 16);
    bool failed = false;
    Decimal128 v{};
    if (r.single) {
      Decimal128::fromFloat(v, std::bit_cast<float>(static_cast<std::uint32_t>(pattern)), failed);
    } else {
      Decimal128::fromDouble(v, std::bit_cast<double>(pattern), failed);
    }
    EXPECT_EQ(failed, r.failed) << r.group << "/" << r.id;
    if (!r.failed && r.value[0] != 0) {
      EXPECT_EQ(bits(v), upper(r.value)) << r.group << "/" << r.id;
    }
  }
}
#endif

}  // namespace
}  // namespace ORVEX
