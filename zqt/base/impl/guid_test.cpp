#include "zqt/base/guid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc::impl {
namespace {

using zqtc::testing::rendered;

struct valid_case {
  const char* text;
  std::uint64_t high;
  std::uint64_t low;
};

// Texts with the words Python's uuid module reads from them.
constexpr valid_case kFromPython[] = {
#include "zqt/base/impl/guid_test_cases.inc"
};

TEST(GuidParse, AgreesWithPythonUuid) {
  for (const valid_case& c : kFromPython) {
    guid g;
    parse_guid(c.text, g);
    EXPECT_EQ(g.high, c.high) << c.text;
    EXPECT_EQ(g.low, c.low) << c.text;
  }
}

TEST(GuidParse, MixedCaseExample) {
  guid g;
  parse_guid("a0b1c2d3-e4f5-A6B7-c8d9-e0f1a2b3c4d5", g);
  EXPECT_EQ(g.high, 0xA0B1C2D3E4F5A6B7u);
  EXPECT_EQ(g.low, 0xC8D9E0F1A2B3C4D5u);
}

TEST(GuidParse, ReadsNoMoreThan36Characters) {
  guid g;
  parse_guid("a0b1c2d3-e4f5-A6B7-c8d9-e0f1a2b3c4d5}trailing", g);
  EXPECT_EQ(g.low, 0xC8D9E0F1A2B3C4D5u);
}

struct invalid_case {
  std::string text;
  std::int32_t line;
  char symbol;
};

// Fails with the line of the check and the character found; the result is
// left as it was.
void expect_invalid(const invalid_case& c) {
  guid g{1, 2};
  try {
    parse_guid(c.text.c_str(), g);
    ADD_FAILURE() << "accepted " << c.text;
  } catch (const invalid_guid_symbol& e) {
    EXPECT_EQ(e.error_code(), 1000032) << c.text;
    EXPECT_STREQ(e.file_name(), "zqt/base/impl/guid") << c.text;
    EXPECT_EQ(e.line_number(), c.line) << c.text;
    if (c.symbol != '\0') {
      EXPECT_EQ(rendered(e), std::string("Unexpected GUID symbol: ") + c.symbol) << c.text;
    }
    const char* symbol = e.parameter_value("SYMB");
    ASSERT_NE(symbol, nullptr) << c.text;
    EXPECT_EQ(symbol[0], c.symbol) << c.text;
  }
  EXPECT_EQ(g, (guid{1, 2})) << c.text;
}

TEST(GuidParse, RejectsMisplacedCharacters) {
  const invalid_case cases[] = {
      // Dashes are checked first, in position order.
      {"a0b1c2d3 e4f5-a6b7-c8d9-e0f1a2b3c4d5", 166, ' '},
      {"a0b1c2d3-e4f5xa6b7-c8d9-e0f1a2b3c4d5", 170, 'x'},
      {"a0b1c2d3-e4f5-a6b7+c8d9-e0f1a2b3c4d5", 174, '+'},
      {"a0b1c2d3-e4f5-a6b7-c8d9_e0f1a2b3c4d5", 178, '_'},
      {"a0b1c2d3 e4f5-a6b7-c8d9_e0f1a2b3c4d5", 166, ' '},
      {"a0b1c2d3-e4f5-a6b7-c8d9-e0f1a2b3c4G5", 156, 'G'},  // a digit outside 0-9, a-f
      {"g0b1c2d3-e4f5-a6b7-c8d9-e0f1a2b3c4d5", 156, 'g'},
      {"a0b1c2d3-e4f5-a6b7-c8d9-e0f1a2b3c4d-", 156, '-'},
      {"a0b1c2d3-e4f5-a6b7-c8d9-e0f1a2b3c4d\x80", 156, '\x80'},
      {"-0b1c2d3-e4f5-a6b7-c8d9-e0f1a2b3c4d5", 156, '-'},
      // A short text fails at the first position reached past its end.
      {"", 166, '\0'},
      {"a0b1c2d3", 166, '\0'},
      {"a0b1c2d3-e4f5-a6b7", 174, '\0'},
      {"a0b1c2d3-e4f5-a6b7-c8d9-", 156, '\0'},
      {"a0b1c2d3-e4f5-a6b7-c8d9-e0f1a2b3c4d", 156, '\0'},
  };
  for (const invalid_case& c : cases) expect_invalid(c);
}

TEST(GuidParse, ShortTextIsNotReadPastItsEnd) {
  // An exact-size buffer: reading past the zero would be caught by the
  // address sanitizer.
  char text[] = "a0b1c2d3-e4f5";
  guid g;
  EXPECT_THROW(parse_guid(text, g), invalid_guid_symbol);
}

TEST(GuidHexDigit, ValuesAndRefusal) {
  const std::string digits = "0123456789abcdefABCDEF";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(guid_hex_digit(digits[i]), i < 16 ? i : i - 6) << digits[i];
  }
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    if (digits.find(ch) != std::string::npos) continue;
    EXPECT_THROW(guid_hex_digit(ch), invalid_guid_symbol) << c;
  }
  try {
    guid_hex_digit('z');
    ADD_FAILURE();
  } catch (const runtime_error& e) {  // a runtime error of the library family
    EXPECT_EQ(e.line_number(), 156);
  }
}

}  // namespace
}  // namespace zqtc::impl
