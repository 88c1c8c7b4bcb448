#include "zqt/base/ctype.h"

#include <ctype.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zqt/base/locale.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

using mask = zqtc::ctype_base::mask;

const zqtc::ctype<char>& narrow_ctype() {
  return zqtc::use_facet<zqtc::ctype<char>>(zqtc::locale());
}
const zqtc::ctype<char16_t>& wide_ctype() {
  return zqtc::use_facet<zqtc::ctype<char16_t>>(zqtc::locale());
}

// Each class bit beside the C library's test of the "C" locale.
struct class_case {
  mask bit;
  int (*reference)(int);
  const char* name;
};
const class_case kClasses[] = {
    {zqtc::ctype_base::space, isspace, "space"},    {zqtc::ctype_base::print, isprint, "print"},
    {zqtc::ctype_base::cntrl, iscntrl, "cntrl"},    {zqtc::ctype_base::upper, isupper, "upper"},
    {zqtc::ctype_base::lower, islower, "lower"},    {zqtc::ctype_base::alpha, isalpha, "alpha"},
    {zqtc::ctype_base::digit, isdigit, "digit"},    {zqtc::ctype_base::punct, ispunct, "punct"},
    {zqtc::ctype_base::xdigit, isxdigit, "xdigit"},
};

TEST(Ctype, SevenBitCodesMatchTheCLibrary) {
  for (int c = 0; c < 128; ++c) {
    const char ch = static_cast<char>(c);
    for (const auto& k : kClasses) {
      EXPECT_EQ(narrow_ctype().is(k.bit, ch), k.reference(c) != 0) << k.name << " " << c;
      EXPECT_EQ(wide_ctype().is(k.bit, static_cast<char16_t>(c)), k.reference(c) != 0)
          << k.name << " " << c;
    }
    EXPECT_EQ(narrow_ctype().toupper(ch), static_cast<char>(::toupper(c))) << c;
    EXPECT_EQ(narrow_ctype().tolower(ch), static_cast<char>(::tolower(c))) << c;
    EXPECT_EQ(wide_ctype().toupper(static_cast<char16_t>(c)), ::toupper(c)) << c;
    EXPECT_EQ(wide_ctype().tolower(static_cast<char16_t>(c)), ::tolower(c)) << c;
  }
}

TEST(Ctype, CodesFrom128BelongToNoClass) {
  constexpr mask kAll = 0x1FF;
  for (int c = 128; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    EXPECT_FALSE(narrow_ctype().is(kAll, ch)) << c;
    EXPECT_EQ(narrow_ctype().toupper(ch), ch) << c;
    EXPECT_EQ(narrow_ctype().tolower(ch), ch) << c;
  }
  for (std::uint32_t c = 128; c < 0x10000; c += 7) {
    const auto ch = static_cast<char16_t>(c);
    EXPECT_FALSE(wide_ctype().is(kAll, ch)) << c;
    EXPECT_EQ(wide_ctype().toupper(ch), ch) << c;
    EXPECT_EQ(wide_ctype().tolower(ch), ch) << c;
  }
  EXPECT_FALSE(wide_ctype().is(kAll, u'\xFFFF'));
}

TEST(Ctype, EdgeCases) {
  using b = zqtc::ctype_base;
  EXPECT_TRUE(narrow_ctype().is(b::space, '\t'));
  EXPECT_TRUE(narrow_ctype().is(b::space, '\n'));
  EXPECT_FALSE(narrow_ctype().is(b::print, '\t'));
  EXPECT_FALSE(narrow_ctype().is(b::space, static_cast<char>(160)));
  EXPECT_TRUE(narrow_ctype().is(b::xdigit, 'F'));
  EXPECT_FALSE(narrow_ctype().is(b::xdigit, 'G'));
  EXPECT_FALSE(narrow_ctype().is(b::alpha, static_cast<char>(200)));
  EXPECT_EQ(narrow_ctype().toupper(static_cast<char>(224)), static_cast<char>(224));
  EXPECT_EQ(wide_ctype().toupper(u'a'), u'A');
  EXPECT_EQ(wide_ctype().toupper(u'\u0101'), u'\u0101');
  EXPECT_FALSE(wide_ctype().is(b::alpha, u'\u0101'));
  EXPECT_EQ(narrow_ctype().widen('x'), 'x');
  EXPECT_EQ(wide_ctype().widen(static_cast<char>(0xE9)), u'\u00E9');
}

TEST(Ctype, TableValues) {
  const mask* t = zqtc::ctype_base::classic_table();
  EXPECT_EQ(narrow_ctype().table(), t);
  const std::vector<std::pair<int, mask>> expected = {
      {0, 0x4},    {8, 0x4},    {9, 0x5},    {13, 0x5},   {14, 0x4},  {31, 0x4},   {32, 0x3},
      {33, 0x82},  {47, 0x82},  {48, 0x142}, {57, 0x142}, {58, 0x82}, {64, 0x82},  {65, 0x12a},
      {70, 0x12a}, {71, 0x2a},  {90, 0x2a},  {91, 0x82},  {96, 0x82}, {97, 0x132}, {102, 0x132},
      {103, 0x32}, {122, 0x32}, {123, 0x82}, {126, 0x82}, {127, 0x4}, {128, 0},    {255, 0}};
  for (const auto& [code, m] : expected) EXPECT_EQ(t[code], m) << code;
}

// The range forms against the one-character forms, for every length from 0
// to 9 (the 2-byte scans walk four characters at a time).
TEST(Ctype, RangeForms) {
  using b = zqtc::ctype_base;
  const std::string text = "Ab 1\t\xE9z?\x7F";
  const std::u16string wtext = u"Ab 1\t\u0101z?\u00E9";
  ASSERT_EQ(text.size(), 9u);
  ASSERT_EQ(wtext.size(), 9u);
  for (std::size_t n = 0; n <= 9; ++n) {
    const std::string s = text.substr(0, n);
    const std::u16string w = wtext.substr(0, n);
    std::vector<mask> masks(n + 1, 0xFFFF), wmasks(n + 1, 0xFFFF);
    EXPECT_EQ(narrow_ctype().is(s.data(), s.data() + s.size(), masks.data()), s.data() + s.size());
    EXPECT_EQ(wide_ctype().is(w.data(), w.data() + w.size(), wmasks.data()), w.data() + w.size());
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(masks[i], narrow_ctype().table()[static_cast<unsigned char>(s[i])]);
      EXPECT_EQ(wmasks[i], w[i] < 256 ? narrow_ctype().table()[w[i]] : 0);
    }
    EXPECT_EQ(masks[n], 0xFFFF);  // nothing written past the range
    EXPECT_EQ(wmasks[n], 0xFFFF);
    for (mask m : {b::alpha, b::space, b::digit, b::punct, mask{0}}) {
      std::size_t first_in = 0, first_out = 0, wfirst_in = 0, wfirst_out = 0;
      while (first_in < n && !narrow_ctype().is(m, s[first_in])) ++first_in;
      while (first_out < n && narrow_ctype().is(m, s[first_out])) ++first_out;
      while (wfirst_in < n && !wide_ctype().is(m, w[wfirst_in])) ++wfirst_in;
      while (wfirst_out < n && wide_ctype().is(m, w[wfirst_out])) ++wfirst_out;
      EXPECT_EQ(narrow_ctype().scan_is(m, s.data(), s.data() + n), s.data() + first_in);
      EXPECT_EQ(narrow_ctype().scan_not(m, s.data(), s.data() + n), s.data() + first_out);
      EXPECT_EQ(wide_ctype().scan_is(m, w.data(), w.data() + n), w.data() + wfirst_in);
      EXPECT_EQ(wide_ctype().scan_not(m, w.data(), w.data() + n), w.data() + wfirst_out);
    }
  }
  std::string s = "mIxEd \xE0 Case";
  EXPECT_EQ(narrow_ctype().toupper(s.data(), s.data() + s.size()), s.data() + s.size());
  EXPECT_EQ(s, "MIXED \xE0 CASE");
  narrow_ctype().tolower(s.data(), s.data() + s.size());
  EXPECT_EQ(s, "mixed \xE0 case");
  std::u16string w = u"mIx\u0101\u00E0Q";
  wide_ctype().toupper(w.data(), w.data() + w.size());
  EXPECT_EQ(w, u"MIX\u0101\u00E0Q");
  wide_ctype().tolower(w.data(), w.data() + w.size());
  EXPECT_EQ(w, u"mix\u0101\u00E0q");
}

TEST(Ctype, OwnedTableGoesBackToItsOwner) {
  zqtc::testing::counting_allocator a;
  auto* table = static_cast<mask*>(zqtc::allocator::allocate(a, 256 * sizeof(mask)));
  std::memset(table, 0, 256 * sizeof(mask));
  table[static_cast<unsigned char>('x')] = zqtc::ctype_base::digit;
  {
    const zqtc::ctype<char> custom(table, &a);
    EXPECT_TRUE(custom.is(zqtc::ctype_base::digit, 'x'));
    EXPECT_FALSE(custom.is(zqtc::ctype_base::alpha, 'x'));
  }
  EXPECT_EQ(a.live_blocks(), 0);
  {
    const zqtc::ctype<char> builtin(nullptr, &a);  // nothing to give back
    EXPECT_EQ(builtin.table(), zqtc::ctype_base::classic_table());
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

}  // namespace
