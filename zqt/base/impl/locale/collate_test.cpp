#include "zqt/base/collate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "zqt/base/locale.h"

namespace {

template <class CharT>
int compare(const std::basic_string<CharT>& a, const std::basic_string<CharT>& b) {
  const zqtc::collate<CharT> c;
  return c.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

TEST(Collate, ComparesInCodeOrder) {
  struct cmp_case {
    const char* a;
    const char* b;
    int expected;
  };
  const cmp_case kCases[] = {
      {"abc", "abd", -1}, {"abd", "abc", 1}, {"abc", "ab", 1},      {"ab", "abc", -1},
      {"", "", 0},        {"abc", "abc", 0}, {"\xE9", "z", 1},      {"z", "\xE9", -1},
      {"", "a", -1},      {"a", "", 1},      {"a\x80", "a\x7f", 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(compare<char>(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
  EXPECT_EQ(compare<char16_t>(u"\x00E9", u"z"), 1);
  EXPECT_EQ(compare<char16_t>(u"\xFFFF", u"\x0100"), 1);
  EXPECT_EQ(compare<char16_t>(u"ab", u"abc"), -1);
}

// Random byte texts beside the standard library's lexicographical order
// over unsigned bytes.
TEST(Collate, MatchesUnsignedLexicographicalOrder) {
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) {
    std::string a(random() % 4, '\0');
    std::string b(random() % 4, '\0');
    for (char& ch : a) ch = static_cast<char>("a\x00\xFFz"[random() % 4]);
    for (char& ch : b) ch = static_cast<char>("a\x00\xFFz"[random() % 4]);
    const std::basic_string<unsigned char> ua(a.begin(), a.end());
    const std::basic_string<unsigned char> ub(b.begin(), b.end());
    const int expected = ua < ub ? -1 : (ub < ua ? 1 : 0);
    EXPECT_EQ(compare<char>(a, b), expected);
  }
}

TEST(Collate, TransformCopiesAndHashMultipliesByFive) {
  const zqtc::collate<char> narrow;
  const zqtc::collate<char16_t> wide;
  const char text[] = "ab\xE9";
  const zqtc::basic_string<char> key = narrow.transform(text, text + 3);
  EXPECT_EQ(key.compare(text), 0);
  EXPECT_EQ(narrow.hash(text, text), 0);
  EXPECT_EQ(narrow.hash(text, text + 2), 97 * 5 + 98);
  EXPECT_EQ(narrow.hash(text + 2, text + 3), 0xE9);  // unsigned code
  const char16_t wtext[] = u"ab";
  EXPECT_EQ(wide.hash(wtext, wtext + 2), 583);
  EXPECT_EQ(wide.transform(wtext, wtext + 2).compare(wtext), 0);
  // 32-bit wrap-around: 5^14 * 'z' overflows.
  const std::string long_text(40, 'z');
  std::uint32_t h = 0;
  for (char ch : long_text) h = h * 5 + static_cast<unsigned char>(ch);
  EXPECT_EQ(narrow.hash(long_text.data(), long_text.data() + long_text.size()),
            static_cast<std::int32_t>(h));
}

TEST(Collate, NeutralLocaleHoldsBothFacets) {
  const zqtc::locale loc;
  EXPECT_NE(zqtc::has_facet<zqtc::collate<char>>(loc), nullptr);
  EXPECT_NE(zqtc::has_facet<zqtc::collate<char16_t>>(loc), nullptr);
  const char a[] = "x";
  EXPECT_EQ(zqtc::use_facet<zqtc::collate<char>>(loc).compare(a, a + 1, a, a + 1), 0);
}

}  // namespace
