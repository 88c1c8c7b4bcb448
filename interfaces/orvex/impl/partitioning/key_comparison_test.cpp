#include "interfaces/orvex/impl/partitioning/key_comparison.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ORVEX {
namespace {

zqtc::string z(const char* s) { return zqtc::string(s); }

TEST(PartitionKeyComparison, NumbersOrderByLengthFirstAndOtherLettersBytewise) {
  struct Case {
    const char* a;
    const char* b;
    std::uint8_t letter;
    int order;  // -1 a before b, 0 equal, 1 after
  };
  const Case cases[] = {
      {"9", "10", 'I', -1},  {"10", "11", 'I', -1}, {"010", "99", 'I', 1}, {"-5", "3", 'I', 1},
      {"10", "9", 'C', -1},  {"ab", "abc", 'C', -1}, {"abc", "abc", 'C', 0}, {"abc", "abc", 'I', 0},
      {"\x80", "\x7f", 'S', 1}, {"\x80", "\x7f", 'd', 1}, {"2020", "20200101", 's', -1},
      // Equal lengths order bytewise, whatever the numbers.
      {"12.50", "9.000", 'B', -1}, {"", "0", 'F', -1},   {"", "", 'L', 0},   {"b", "ab", 'M', -1},
      {"b", "ab", 'D', 1},   {"b", "ab", '@', 1},
  };
  for (const Case& c : cases) {
    const zqtc::string a = z(c.a);
    const zqtc::string b = z(c.b);
    SCOPED_TRACE(std::string(c.a) + " " + c.b + " " + static_cast<char>(c.letter));
    EXPECT_EQ(keyLess(a, b, c.letter), c.order < 0);
    EXPECT_EQ(keyLessEqual(a, b, c.letter), c.order <= 0);
    EXPECT_EQ(keyGreaterEqual(a, b, c.letter), c.order >= 0);
    EXPECT_EQ(keyGreater(a, b, c.letter), c.order > 0);
    EXPECT_EQ(keyGreater(b, a, c.letter), c.order < 0);
  }
}

TEST(PartitionKeyComparison, SuccessorsByLetterAndStep) {
  struct Case {
    const char* text;
    std::uint8_t letter;
    std::int32_t step;
    bool has;
    std::int32_t successor;
  };
  const Case cases[] = {
      {"41", 'I', 0, true, 42},           {" -7x", 'I', 3, true, -6},
      {"20200228", 's', 0, true, 20200229}, {"20200229", 's', 0, true, 20200301},
      {"20210228", 'D', 0, true, 20210301}, {"20201231", '@', 0, true, 20210101},
      {"20200430", 's', 0, true, 20200501}, {"20200131", 's', 0, true, 20200201},
      {"20201399", 's', 0, true, 20201399}, {"202012", 's', 2, true, 202101},
      {"202011", 's', 2, true, 202012},     {"2020", 's', 1, true, 2021},
      {"2020", 's', 7, true, 2020},         {"99999999999", 'I', 0, true, INT32_MIN},
      {"-99999999999", 'I', 0, true, INT32_MIN + 1}, {"41", 'B', 0, false, 0},
      {"41", 'C', 0, false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t successor = 0;
    EXPECT_EQ(keySuccessor(z(c.text), c.letter, c.step, successor), c.has) << c.text;
    if (c.has) {
      EXPECT_EQ(successor, c.successor) << c.text;
    }
  }
}

TEST(PartitionKeyComparison, NextDayMatchesTheStandardCalendarForEveryDayOfTwentyFiveCenturies) {
  using namespace std::chrono;
  for (sys_days d = sys_days{year{1} / January / 1}; d < sys_days{year{2500} / December / 31};
       d += days{1}) {
    const year_month_day today{d};
    const year_month_day tomorrow{d + days{1}};
    std::int32_t key = static_cast<int>(today.year()) * 10000 +
                       static_cast<std::int32_t>(static_cast<unsigned>(today.month())) * 100 +
                       static_cast<std::int32_t>(static_cast<unsigned>(today.day()));
    nextDateKey(key);
    const std::int32_t expected =
        static_cast<int>(tomorrow.year()) * 10000 +
        static_cast<std::int32_t>(static_cast<unsigned>(tomorrow.month())) * 100 +
        static_cast<std::int32_t>(static_cast<unsigned>(tomorrow.day()));
    ASSERT_EQ(key, expected);
  }
}

TEST(PartitionKeyComparison, BoundBeyondTheSuccessor) {
  struct Case {
    const char* bound;
    const char* key;
    std::uint8_t letter;
    std::int32_t step;
    bool exceeds;
  };
  const Case cases[] = {
      {"12", "10", 'I', 0, true},        {"11", "10", 'I', 0, false},
      {"10.02", "10.00", 'B', 2, true},  {"10.01", "10.00", 'B', 2, false},
      {"0.00", "-1.00", 'B', 2, true},   {"-1.00", "-3.00", 'B', 2, true},
      {"0.02", "", 'B', 2, true},        {"0.01", "x", 'B', 2, false},
      {"20200302", "20200229", 's', 0, true}, {"20200301", "20200229", 's', 0, false},
      {"abd", "abc", 'S', 0, true},      {"abc", "abc", 'S', 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyExceedsSuccessor(z(c.bound), z(c.key), c.letter, c.step), c.exceeds)
        << c.bound << " " << c.key;
  }
}

TEST(PartitionKeyComparison, RangeMembership) {
  const zqtc::string ten = z("10");
  const zqtc::string twenty = z("20");
  EXPECT_TRUE(keyRangeContains(true, false, ten, twenty, z("10"), 'I'));
  EXPECT_TRUE(keyRangeContains(true, false, ten, twenty, z("19"), 'I'));
  EXPECT_FALSE(keyRangeContains(true, false, ten, twenty, z("20"), 'I'));
  EXPECT_FALSE(keyRangeContains(true, false, ten, twenty, z("9"), 'I'));
  EXPECT_TRUE(keyRangeContains(true, true, ten, twenty, z(""), 'I'));
  EXPECT_TRUE(keyRangeContains(false, false, ten, twenty, z("10"), 'I'));
  EXPECT_FALSE(keyRangeContains(false, false, ten, twenty, z("010"), 'I'));
  EXPECT_FALSE(keyRangeContains(false, true, ten, twenty, z("11"), 'I'));
}

}  // namespace
}  // namespace ORVEX
