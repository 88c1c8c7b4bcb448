#include "interfaces/orvex/impl/datetime/timestamp_literal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ORVEX {
namespace {

// The text as code units of `unit`; a character above 7F becomes the
// single unit of that value (for UCS-2, a unit with a nonzero high byte).
std::vector<std::uint8_t> encoded(const std::u16string& text, LiteralCodeUnit unit) {
  std::vector<std::uint8_t> out;
  for (const char16_t c : text) {
    const auto low = static_cast<std::uint8_t>(c & 0xFF);
    const auto high = static_cast<std::uint8_t>(c >> 8);
    switch (unit) {
      case LiteralCodeUnit::Byte:
        out.push_back(low);
        break;
      case LiteralCodeUnit::UCS2LE:
        out.insert(out.end(), {low, high});
        break;
      case LiteralCodeUnit::UCS2BE:
        out.insert(out.end(), {high, low});
        break;
    }
  }
  return out;
}

constexpr LiteralCodeUnit UNITS[] = {LiteralCodeUnit::Byte, LiteralCodeUnit::UCS2LE,
                                     LiteralCodeUnit::UCS2BE};

struct Accepted {
  std::u16string text;
  OdbcTimestamp expected;
};

bool parse(const std::u16string& text, LiteralCodeUnit unit, OdbcTimestamp& value) {
  const std::vector<std::uint8_t> bytes = encoded(text, unit);
  return parseTimestampLiteral(value, bytes.data(), bytes.data() + bytes.size(), unit);
}

std::string show(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(TimestampLiteral, AcceptedTextsGiveTheirFieldsInEveryCodeUnit) {
  const Accepted cases[] = {
      {u"2020", {2020, 1, 1, 0, 0, 0, 0}},
      {u"7", {7, 1, 1, 0, 0, 0, 0}},
      {u"  2020 ", {2020, 1, 1, 0, 0, 0, 0}},
      {u"2020-5", {2020, 5, 1, 0, 0, 0, 0}},
      {u"2020/5/7 8", {2020, 5, 7, 8, 0, 0, 0}},
      {u"2020.05.07T08:30", {2020, 5, 7, 8, 30, 0, 0}},
      {u"2020-05-0710:20", {2020, 5, 7, 10, 20, 0, 0}},
      {u"2020 10:20", {2020, 1, 1, 10, 20, 0, 0}},
      {u"2020-05-07 ", {2020, 5, 7, 0, 0, 0, 0}},
      {u"2020-02-29", {2020, 2, 29, 0, 0, 0, 0}},
      {u"2000-02-29", {2000, 2, 29, 0, 0, 0, 0}},
      {u"2020-12-31 23:59:60", {2020, 12, 31, 23, 59, 60, 0}},
      {u"2020-01-01 10:20:30.1", {2020, 1, 1, 10, 20, 30, 100000000}},
      {u"2020-01-01 10:20:30.1234567891", {2020, 1, 1, 10, 20, 30, 123456789}},
      {u"2020-01-01 10.5", {2020, 1, 1, 10, 0, 0, 500000000}},
      {u"2020-01-01 10:20Z", {2020, 1, 1, 10, 20, 0, 0}},
      {u"2020-01-01 10:20:30+05", {2020, 1, 1, 10, 20, 30, 0}},
      {u"2020-01-01 10:20:30-0530", {2020, 1, 1, 10, 20, 30, 0}},
      {u"2020-01-01 10:20:30.5+05:30  ", {2020, 1, 1, 10, 20, 30, 500000000}},
      {u"2020-01-01 10+24", {2020, 1, 1, 10, 0, 0, 0}},
      {u"2020-01-01 10+2400", {2020, 1, 1, 10, 0, 0, 0}},
      {u"'2020-01-01'", {2020, 1, 1, 0, 0, 0, 0}},
      {u"  '  2020-01-01'  ", {2020, 1, 1, 0, 0, 0, 0}},
      {u"'2020-01-01 10:20:30 '", {2020, 1, 1, 10, 20, 30, 0}},
      {u"'2020-01-01 10:20:30.'", {2020, 1, 1, 10, 20, 30, 0}},
      {u"{ts '2020-01-01 10:20:30.5'}", {2020, 1, 1, 10, 20, 30, 500000000}},
      {u"{ts'2020/01/01' } ", {2020, 1, 1, 0, 0, 0, 0}},
  };
  for (const LiteralCodeUnit unit : UNITS) {
    for (const Accepted& c : cases) {
      OdbcTimestamp v{};
      ASSERT_TRUE(parse(c.text, unit, v))
          << "[" << show(c.text) << "] unit " << static_cast<int>(unit);
      EXPECT_EQ(v.year, c.expected.year) << show(c.text);
      EXPECT_EQ(v.month, c.expected.month) << show(c.text);
      EXPECT_EQ(v.day, c.expected.day) << show(c.text);
      EXPECT_EQ(v.hour, c.expected.hour) << show(c.text);
      EXPECT_EQ(v.minute, c.expected.minute) << show(c.text);
      EXPECT_EQ(v.second, c.expected.second) << show(c.text);
      EXPECT_EQ(v.fraction, c.expected.fraction) << show(c.text);
    }
  }
}

TEST(TimestampLiteral, RefusedTextsInEveryCodeUnit) {
  const std::u16string refused[] = {
      u"",
      u"   ",
      u"12345",
      u"x2020",
      u"2020-",
      u"2020-05-07  ",
      u"  2020  ",  // two blanks after a date: a time must follow the first
      u"2020-05-07T",
      u"1900-02-29",
      u"2021-02-29",
      u"2020-04-31",
      u"2020-13-01",
      u"2020-00-01",
      u"2020-01-00",
      u"2020-01-01 24:00:00",
      u"2020-01-01 10:",
      u"2020-01-01 10:20:30.",
      u"2020-01-01 10:20:30 x",
      u"2020-01-01 10+5",
      u"2020-01-01 10+05:",
      u"2020-01-01 10+05:30:00",
      u"2020-01-01 10Z1",
      u"2020-01-01 10+24:01",
      u"2020-01-01 10+",
      u"2020-01-01 10+0530Z",
      u"'2020-1-01'",
      u"'2020-01-01 '",
      u"'2020-21-01'",
      u"'2020-01-01 10:20'",
      u"'2020-01-01",
      u"'2020-01-01' x",
      u"{TS '2020-01-01'}",
      u"{ts '2020-01-01'",
      u"{ts '2020-01-01' ",
      u"{d '2020-01-01'}",
      u"{ts '2020-01-01'} }",
      u"\xFF10",     // the fullwidth digit zero is no digit
      u"202\xFF10",  // nor inside the year
  };
  for (const LiteralCodeUnit unit : UNITS) {
    for (const std::u16string& text : refused) {
      OdbcTimestamp v{};
      EXPECT_FALSE(parse(text, unit, v)) << show(text) << " unit " << static_cast<int>(unit);
    }
  }
}

TEST(TimestampLiteral, ByteTextsMatchOnlyAsciiAndUcs2UnitsOnlyWithAZeroHighByte) {
  // 0x0132 has the low byte '2': as a UCS-2 unit it is no digit.
  OdbcTimestamp v{};
  EXPECT_FALSE(
      parse(u"\x0132"
            u"020",
            LiteralCodeUnit::UCS2LE, v));
  EXPECT_FALSE(
      parse(u"\x0132"
            u"020",
            LiteralCodeUnit::UCS2BE, v));
  // A UTF-8 byte above 7F is an ordinary character that matches nothing.
  const std::uint8_t utf8[] = {'2', '0', '2', '0', 0xC3, 0xA9};
  EXPECT_FALSE(parseTimestampLiteral(v, utf8, utf8 + sizeof utf8, LiteralCodeUnit::Byte));
  // A trailing half unit is the end of a UCS-2 text.
  const std::uint8_t odd[] = {'7', 0, '1'};
  ASSERT_TRUE(parseTimestampLiteral(v, odd, odd + sizeof odd, LiteralCodeUnit::UCS2LE));
  EXPECT_EQ(v.year, 7);
}

TEST(TimestampLiteral, ZoneSuffixAndTwoDigitReaderMoveTheCursor) {
  const std::string zone = "+05:30 rest";
  const auto* cursor = reinterpret_cast<const std::uint8_t*>(zone.data());
  const auto* end = cursor + zone.size();
  ASSERT_TRUE(parseTimeZoneSuffix(cursor, end, LiteralCodeUnit::Byte));
  EXPECT_EQ(reinterpret_cast<const char*>(cursor), zone.data() + 6);

  const std::string digits = "123";
  cursor = reinterpret_cast<const std::uint8_t*>(digits.data());
  std::uint16_t n = 7;
  EXPECT_TRUE(readTwoDigits(cursor, cursor + 3, n, LiteralCodeUnit::Byte));
  EXPECT_EQ(n, 12);
  EXPECT_FALSE(readTwoDigits(cursor, cursor + 1, n, LiteralCodeUnit::Byte));
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(readTwoDigits(cursor, cursor, n, LiteralCodeUnit::Byte));
  EXPECT_EQ(n, 0);
}

TEST(TimestampLiteral, QuotedParserStartsAgainAtTheBeginning) {
  const std::string text = " {ts '1999-12-31 23:59:59.999999999'}";
  OdbcTimestamp v{};
  ASSERT_TRUE(parseQuotedTimestampLiteral(v, text.data(), text.data() + text.size(),
                                          LiteralCodeUnit::Byte));
  EXPECT_EQ(v.fraction, 999999999u);
  const std::string bare = "1999-12-31";
  EXPECT_FALSE(parseQuotedTimestampLiteral(v, bare.data(), bare.data() + bare.size(),
                                           LiteralCodeUnit::Byte));
}

TEST(DateTimeValidity, CalendarAndClockRules) {
  struct Case {
    OdbcTimestamp value;
    bool valid;
  };
  const Case cases[] = {
      {{0, 1, 1, 0, 0, 0, 0}, true},          {{-1, 1, 1, 0, 0, 0, 0}, false},
      {{2020, 2, 29, 0, 0, 0, 0}, true},      {{2019, 2, 29, 0, 0, 0, 0}, false},
      {{2100, 2, 29, 0, 0, 0, 0}, false},     {{2400, 2, 29, 0, 0, 0, 0}, true},
      {{2020, 4, 30, 0, 0, 0, 0}, true},      {{2020, 4, 31, 0, 0, 0, 0}, false},
      {{2020, 12, 31, 23, 59, 59, 0}, true},  {{2020, 12, 31, 23, 59, 60, 0}, true},
      {{2020, 12, 31, 22, 59, 60, 0}, false}, {{2020, 12, 31, 24, 0, 0, 0}, false},
      {{2020, 12, 31, 0, 60, 0, 0}, false},   {{2020, 1, 32, 0, 0, 0, 0}, false},
      {{2020, 0, 1, 0, 0, 0, 0}, false},      {{2020, 1, 1, 0, 0, 0, 4000000000u}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeLiteral::isValid(c.value), c.valid)
        << c.value.year << "-" << c.value.month << "-" << c.value.day << " " << c.value.hour << ":"
        << c.value.minute << ":" << c.value.second;
  }
  EXPECT_TRUE(TimeLiteral::isValid({24, 0, 0}));
  EXPECT_TRUE(TimeLiteral::isValid({23, 59, 60}));
  EXPECT_TRUE(TimeLiteral::isValid({0, 0, 0}));
  EXPECT_FALSE(TimeLiteral::isValid({24, 0, 1}));
  EXPECT_FALSE(TimeLiteral::isValid({24, 1, 0}));
  EXPECT_FALSE(TimeLiteral::isValid({23, 60, 0}));
  EXPECT_EQ(daysInFebruary(1900), 28);
  EXPECT_EQ(daysInFebruary(2000), 29);
  EXPECT_EQ(daysInFebruary(2024), 29);
  EXPECT_EQ(daysInFebruary(2023), 28);
  for (const std::uint32_t c : {0x20u, 0x09u, 0x0Du, 0x0Au}) EXPECT_TRUE(isKeyBlank(c));
  for (const std::uint32_t c : {0x0Bu, 0x0Cu, 0x41u, 0xA0u}) EXPECT_FALSE(isKeyBlank(c));
}

}  // namespace
}  // namespace ORVEX
