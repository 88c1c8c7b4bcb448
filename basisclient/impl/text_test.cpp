#include "basisclient/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Basis {
namespace {

TEST(Snprintf, CutsAndAlwaysTerminates) {
  char buffer[5];
  EXPECT_EQ(snprintf(buffer, sizeof buffer, "%s", "abcdefgh"), 4u);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(snprintf(buffer, sizeof buffer, "%d", 42), 2u);
  EXPECT_STREQ(buffer, "42");
  EXPECT_EQ(snprintf(buffer, sizeof buffer, "%s", "abcd"), 4u);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(snprintf(buffer, 1, "%s", "abc"), 0u);
  EXPECT_STREQ(buffer, "");
  char wide[32];
  EXPECT_EQ(snprintf(wide, sizeof wide, "%.15G|%16.16e", 0.1, 1.5), 26u);
  EXPECT_STREQ(wide, "0.1|1.5000000000000000e+00");
}

// An argument the C library cannot format (a wide character outside the
// locale's character set) leaves an empty text.
TEST(Snprintf, FormattingErrorLeavesAnEmptyText) {
  char buffer[16] = "untouched";
  EXPECT_EQ(snprintf(buffer, sizeof buffer, "%lc", static_cast<wint_t>(0x10FFFF + 5)), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST(SnprintfDeathTest, InvalidArgumentsAbort) {
  char buffer[4];
  const char* null_format = nullptr;
  EXPECT_DEATH(snprintf(nullptr, 4, "x"),
               "ABORT\\[basisclient/impl/text\\.cpp:[0-9]+\\]: Basis::vsnprintf: invalid buffer\n");
  EXPECT_DEATH(snprintf(buffer, 0, "x"), "\\]: Basis::vsnprintf: invalid buffer size\n");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  EXPECT_DEATH(snprintf(buffer, 4, null_format), "\\]: Basis::vsnprintf: invalid format\n");
#pragma GCC diagnostic pop
}

TEST(Strlcpy, CopiesAtMostCapacityMinusOne) {
  char buffer[4] = "xyz";
  EXPECT_EQ(strlcpy(buffer, "abcdef", 0), 0u);
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(strlcpy(buffer, "abcdef", sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(strlcpy(buffer, "a", sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "a");
  EXPECT_EQ(strlcpy(buffer, nullptr, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

int sign(int v) { return (v > 0) - (v < 0); }

TEST(Strcmp, BytesCompareUnsigned) {
  const char* cases[][2] = {{"", ""},    {"a", "b"},    {"b", "a"},          {"ab", "a"},
                            {"a", "ab"}, {"\x80", "a"}, {"abc", "abc"},      {"\xff", "\x7f"},
                            {"A", "a"},  {"", "a"},     {"same\x90", "same"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Basis::strcmp(c[0], c[1]), sign(std::strcmp(c[0], c[1]))) << c[0] << "|" << c[1];
  }
}

TEST(Strcasecmp, CaseOfLettersOnlyAndTheEndAfterLetters) {
  struct case_t {
    const char* a;
    const char* b;
    int expected;
  };
  const case_t cases[] = {
      {"Hello", "hELLO", 0},       {"", "", 0}, {"a", "b", -1}, {"B", "a", 1},
      {"abc", "abcd", 191 - 35},    // the end (191) sorts after the letter d (35)
      {"abc", "abc1", 191 - 240},   // and before the digit 1 (240)
      {"a", "[", 32 - 26},          // '[' is not an upper-case letter
      {"\xc4", "\xe4", 131 - 163},  // bytes above 0x7f keep their case
      {"0", "A", 239 - 32},
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(strcasecmp(c.a, c.b), c.expected) << c.a << "|" << c.b;
  }
}

TEST(Strncmp, BoundedComparisons) {
  EXPECT_EQ(strncmp("abcx", "abcy", 3), 0);
  EXPECT_LT(strncmp("abcx", "abcy", 4), 0);
  EXPECT_EQ(strncasecmp("ABCx", "abcy", 3), 0);
  EXPECT_GT(strncasecmp("ABCz", "abcy", 4), 0);
  // Only ASCII letters fold: bytes above 127 compare as they are.
  EXPECT_NE(strncasecmp("\xC4", "\xE4", 1), 0);
  EXPECT_EQ(strncasecmp("INFO", "info", 4), 0);
  EXPECT_EQ(strncasecmp("ab", "AB", 10), 0);
}

}  // namespace
}  // namespace Basis
