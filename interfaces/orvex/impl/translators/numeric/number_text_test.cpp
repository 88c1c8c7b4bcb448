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
    if (!row.valid) continue;
    const IntegerValue v = integerValue(readInteger(text.data.get(), text.length));
    EXPECT_EQ(kindOf(v), row.kind);
    if (v.kind == IntegerValue::Kind::Signed) {
      EXPECT_EQ(std::to_string(v.signedValue), row.integer);
    }
    if (v.kind == IntegerValue::Kind::Unsigned) {
      EXPECT_EQ(std::to_string(v.unsignedValue), row.integer);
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

TEST(NumberText, ReadsOnlyTheGivenLength) {
  // The bytes behind the given length are never part of the number.
  const std::uint8_t text[] = {'1', '2', '3', 'x'};
  EXPECT_TRUE(isValidNumberString(text, 3));
  EXPECT_EQ(readInteger(text, 2).magnitude, 12u);
  double d = 0;
  ASSERT_TRUE(readDouble(text, 1, d));
  EXPECT_EQ(d, 1.0);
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
