// The number texts of numeric parameters against Python's re, decimal,
// float and struct (testing/number_text_rows.inc). Each text is held in a
// block of exactly its own size: a read behind it is a sanitizer error.
#include "interfaces/orvex/impl/translators/numeric/number_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "testing_support/hex_text.h"

namespace ORVEX::Conversion::NumberText {
namespace {

struct NumberRow {
  const char* group;
  const char* text;
  bool valid;
  const char* kind;
  const char* integer;
  bool double_ok;
  std::uint64_t double_bits;
};
const NumberRow NUMBER_ROWS[] = {
#include "interfaces/orvex/impl/translators/testing/number_text_rows.inc"
};

// The bytes in a heap block of their exact size.
struct ExactBytes {
  explicit ExactBytes(const testing_support::Bytes& bytes)
      : length(bytes.size()), data(new std::uint8_t[bytes.size() == 0 ? 1 : bytes.size()]) {
    if (length != 0) std::memcpy(data.get(), bytes.data(), length);
  }
  std::size_t length;
  std::unique_ptr<std::uint8_t[]> data;
};

std::string kindOf(const IntegerValue& v) {
  switch (v.kind) {
    case IntegerValue::Kind::Signed:
      return "signed";
    case IntegerValue::Kind::Unsigned:
      return "unsigned";
    default:
      return "beyond";
  }
}

TEST(NumberText, ReadsEveryTextAsPython) {
  for (const NumberRow& row : NUMBER_ROWS) {
    const ExactBytes text(testing_support::unhex(row.text));
    SCOPED_TRACE(std::string(row.group) + " " + row.text);
    ASSERT_EQ(isValidNumberString(text.data.get(), text.length), row.valid);
    if (!row.valid) {
      double d = 12345.0;
      EXPECT_FALSE(readPlainDouble(text.data.get(), text.length, d));
      continue;
    }
    const IntegerValue v = integerValue(readInteger(text.data.get(), text.length));
    EXPECT_EQ(kindOf(v), row.kind);
    if (v.kind == IntegerValue::Kind::Signed) {
      EXPECT_EQ(std::to_string(v.signedValue), row.integer);
    }
    if (v.kind == IntegerValue::Kind::Unsigned) {
      EXPECT_EQ(std::to_string(v.unsignedValue), row.integer);
    }
    // The one-pass reading of plain texts agrees with the full one.
    double plain = 12345.0;
    if (readPlainDouble(text.data.get(), text.length, plain)) {
      ASSERT_TRUE(row.double_ok);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &plain, sizeof bits);
      EXPECT_EQ(bits, row.double_bits);
    } else {
      EXPECT_EQ(plain, 12345.0);  // untouched
    }
    double d = 12345.0;
    EXPECT_EQ(readDouble(text.data.get(), text.length, d), row.double_ok);
    if (row.double_ok) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      EXPECT_EQ(bits, row.double_bits);
    } else {
      EXPECT_EQ(d, 12345.0);  // untouched
    }
  }
}

// The one-pass reading takes the shape programs write and leaves every
// other text (those the standard reader alone would take among them) to
// the check and the full reading.
TEST(NumberText, PlainTextsAloneTakeTheOnePassReading) {
  const struct {
    const char* text;
    bool plain;
  } rows[] = {
      {"1.5", true},      {"-0", true},         {"-.5", true},   {"12e-5", true},  {"1.", true},
      {"6.02E+23", true}, {"+1.5", false},      {" 1.5", false}, {"1.5 ", false},  {"1,5", false},
      {"inf", false},     {"-infinity", false}, {"nan", false},  {"0x1p3", false}, {"1e", false},
      {"1e400", false},   {"-1e-400", false},   {"-", false},    {".", false},     {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const ExactBytes text(testing_support::Bytes(row.text, row.text + std::strlen(row.text)));
    double plain = 12345.0;
    ASSERT_EQ(readPlainDouble(text.data.get(), text.length, plain), row.plain);
    if (!row.plain) continue;
    double full = 0;
    ASSERT_TRUE(readDouble(text.data.get(), text.length, full));
    EXPECT_EQ(std::memcmp(&plain, &full, sizeof plain), 0);
  }
}

TEST(NumberText, ReadsOnlyTheGivenLength) {
  // The bytes behind the given length are never part of the number.
  const std::uint8_t text[] = {'1', '2', '3', 'x'};
  EXPECT_TRUE(isValidNumberString(text, 3));
  EXPECT_EQ(readInteger(text, 2).magnitude, 12u);
  double d = 0;
  ASSERT_TRUE(readDouble(text, 1, d));
  EXPECT_EQ(d, 1.0);
  ASSERT_TRUE(readPlainDouble(text, 2, d));
  EXPECT_EQ(d, 12.0);
  EXPECT_FALSE(isValidNumberString(text, 4));
  EXPECT_FALSE(isValidNumberString(nullptr, 0));
}

TEST(NumberText, OverflowOfEachReadingBySign) {
  const auto reading = [](const char* text) {
    return readInteger(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
  };
  EXPECT_FALSE(reading("-9223372036854775808").overflow);
  EXPECT_TRUE(reading("-9223372036854775809").overflow);
  EXPECT_FALSE(reading("18446744073709551615").overflow);
  EXPECT_EQ(reading("18446744073709551615").magnitude, 18446744073709551615u);
  EXPECT_TRUE(reading("18446744073709551616").overflow);
  EXPECT_TRUE(reading("-0").negative);
  EXPECT_EQ(reading("-0").magnitude, 0u);
}

}  // namespace
}  // namespace ORVEX::Conversion::NumberText
