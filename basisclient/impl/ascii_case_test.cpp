// The one case folding and the comparisons without regard to case: ASCII
// letters only, checked against the C library in the "C" locale, and
// unchanged under a Turkish locale, where the C library folds 'i' and 'I'
// to Turkish letters.
#include "basisclient/ascii_case.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "basisclient/testing/turkish_locale.h"
#include "basisclient/text.h"

namespace Basis {
namespace {

// The "C" locale as an object, whatever the process locale: the reference
// of ASCII folding.
class CLocale {
 public:
  CLocale() : locale_(newlocale(LC_CTYPE_MASK, "C", locale_t{})) {}
  ~CLocale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

  int lower(int c) const { return tolower_l(c, locale_); }
  int upper(int c) const { return toupper_l(c, locale_); }
  int compare(const char* a, const char* b, std::size_t n) const {
    return strncasecmp_l(a, b, n, locale_);
  }

 private:
  locale_t locale_;
};

// Every byte folds as the C library folds it in the "C" locale, as char, as
// unsigned char and as a character value; values above 0xFF stay.
void expectFoldingOfEveryByteAsInTheCLocale() {
  const CLocale c;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const auto ch = static_cast<char>(b);
    EXPECT_EQ(toLowerASCII(byte), c.lower(b)) << b;
    EXPECT_EQ(toUpperASCII(byte), c.upper(b)) << b;
    EXPECT_EQ(toLowerASCII(ch), static_cast<char>(c.lower(b))) << b;
    EXPECT_EQ(toUpperASCII(ch), static_cast<char>(c.upper(b))) << b;
    EXPECT_EQ(toLowerASCII(static_cast<char32_t>(b)), static_cast<char32_t>(c.lower(b))) << b;
    EXPECT_EQ(toUpperASCII(static_cast<std::uint32_t>(b + 0x100)), std::uint32_t(b + 0x100)) << b;
  }
  EXPECT_EQ(toLowerASCII(U'\u0130'), U'\u0130');  // the dotted capital I
  EXPECT_EQ(toUpperASCII(U'\u0131'), U'\u0131');  // the dotless small i
}

struct Pair {
  const char* a;
  const char* b;
};
const Pair PAIRS[] = {
    {"Hello", "hELLO"}, {"init", "INIT"}, {"", ""},   {"a", "B"},  {"[", "a"},
    {"\xDD", "i"},      {"\xFD", "I"},    {"I", "i"}, {"ab", "A"}, {"\xC4", "\xE4"},
    {"z", "{"},         {"@", "`"},       {"Z", "z"},
};

// strncasecmp and memcasecmp give the C library's results in the "C"
// locale, value and all.
void expectComparisonsAsInTheCLocale() {
  const CLocale c;
  for (const Pair& p : PAIRS) {
    const std::size_t n = std::string(p.a).size() + 1;
    EXPECT_EQ(strncasecmp(p.a, p.b, n), c.compare(p.a, p.b, n)) << p.a << "|" << p.b;
    const std::size_t common = std::min(std::string(p.a).size(), std::string(p.b).size()) + 1;
    EXPECT_EQ(memcasecmp(p.a, p.b, common), c.compare(p.a, p.b, common)) << p.a << "|" << p.b;
    EXPECT_EQ(strcasecmp(p.a, p.b) == 0, c.compare(p.a, p.b, n) == 0) << p.a << "|" << p.b;
  }
}

TEST(AsciiCase, FoldsAsTheCLocaleDoes) {
  expectFoldingOfEveryByteAsInTheCLocale();
  expectComparisonsAsInTheCLocale();
}

TEST(AsciiCase, MemcasecmpComparesBytesPastAZero) {
  EXPECT_EQ(memcasecmp("a\0B", "A\0b", 3), 0);
  EXPECT_LT(memcasecmp("a\0b", "a\0c", 3), 0);
  EXPECT_EQ(strncasecmp("a\0b", "a\0c", 3), 0);  // the texts end at the zero
  EXPECT_EQ(memcasecmp("x", "y", 0), 0);
}

using TurkishLocale = testing::TurkishLocaleTest;

// The C library folds 'i' to 0xDD and 'I' to 0xFD here; the ASCII folding
// and every comparison built on it stay as in the "C" locale.
TEST_F(TurkishLocale, FoldingAndComparisonsStayASCII) {
  ASSERT_EQ(libraryUpper('i'), DOTTED_CAPITAL_I);  // the premise of this test
  EXPECT_EQ(toUpperASCII('i'), 'I');
  EXPECT_EQ(toLowerASCII('I'), 'i');
  EXPECT_EQ(toLowerASCII(static_cast<char>(DOTTED_CAPITAL_I)), static_cast<char>(0xDD));
  EXPECT_EQ(toUpperASCII(DOTLESS_SMALL_I), DOTLESS_SMALL_I);
  EXPECT_EQ(strcasecmp("init", "INIT"), 0);
  EXPECT_EQ(strncasecmp("INFO", "info", 4), 0);
  EXPECT_EQ(memcasecmp("Distribution", "DISTRIBUTION", 12), 0);
  EXPECT_NE(strcasecmp("\xDD", "i"), 0);
  EXPECT_NE(strncasecmp("\xFD", "I", 1), 0);
  EXPECT_NE(memcasecmp("\xDDNIT", "init", 4), 0);
  expectFoldingOfEveryByteAsInTheCLocale();
  expectComparisonsAsInTheCLocale();
}

}  // namespace
}  // namespace Basis
