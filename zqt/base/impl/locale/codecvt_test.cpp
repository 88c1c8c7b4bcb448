#include "zqt/base/codecvt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zqt/base/locale.h"

namespace {

using narrow_codecvt = zqtc::codecvt<char, char, std::int32_t>;
using wide_codecvt = zqtc::codecvt<char16_t, char, std::int32_t>;

const narrow_codecvt& narrow() { return zqtc::use_facet<narrow_codecvt>(zqtc::locale()); }
const wide_codecvt& wide() { return zqtc::use_facet<wide_codecvt>(zqtc::locale()); }

TEST(Codecvt, NarrowConvertsNothing) {
  std::int32_t state = 0;
  const char from[] = "abc";
  char to[4] = {'x', 'x', 'x', 'x'};
  const char* from_next = nullptr;
  char* to_next = nullptr;
  EXPECT_EQ(narrow().out(state, from, from + 3, from_next, to, to + 4, to_next),
            zqtc::codecvt_base::noconv);
  EXPECT_EQ(from_next, from);
  EXPECT_EQ(to_next, to);
  EXPECT_EQ(narrow().in(state, from, from + 3, from_next, to, to + 4, to_next),
            zqtc::codecvt_base::noconv);
  EXPECT_EQ(from_next, from);
  EXPECT_EQ(to_next, to);
  EXPECT_EQ(std::string(to, 4), "xxxx");
  EXPECT_EQ(narrow().unshift(state, to, to + 4, to_next), zqtc::codecvt_base::noconv);
  EXPECT_EQ(to_next, to);
  EXPECT_EQ(narrow().encoding(), 1);
  EXPECT_TRUE(narrow().always_noconv());
  EXPECT_EQ(narrow().max_length(), 1);
}

TEST(Codecvt, Length) {
  std::int32_t state = 0;
  const char bytes[10] = {};
  EXPECT_EQ(narrow().length(state, bytes, bytes + 10, 4), 4);
  EXPECT_EQ(narrow().length(state, bytes, bytes + 10, 40), 10);
  EXPECT_EQ(narrow().length(state, bytes, bytes, 4), 0);
  EXPECT_EQ(wide().length(state, bytes, bytes + 10, 4), 4);
  EXPECT_EQ(wide().length(state, bytes, bytes + 10, 11), 10);
}

TEST(Codecvt, WideOutKeepsTheLowByte) {
  std::int32_t state = 0;
  const char16_t from[] = {u'\u0141', u'A', u'\u00E9', u'\uFF7F'};
  char to[8];
  const char16_t* from_next = nullptr;
  char* to_next = nullptr;
  // A one-byte destination takes one character.
  EXPECT_EQ(wide().out(state, from, from + 1, from_next, to, to + 1, to_next),
            zqtc::codecvt_base::ok);
  EXPECT_EQ(static_cast<unsigned char>(to[0]), 0x41);
  EXPECT_EQ(from_next, from + 1);
  EXPECT_EQ(to_next, to + 1);
  // A destination of 0 bytes converts nothing.
  EXPECT_EQ(wide().out(state, from, from + 4, from_next, to, to, to_next), zqtc::codecvt_base::ok);
  EXPECT_EQ(from_next, from);
  EXPECT_EQ(to_next, to);
  // The smaller of the two lengths, both ways.
  EXPECT_EQ(wide().out(state, from, from + 4, from_next, to, to + 8, to_next),
            zqtc::codecvt_base::ok);
  EXPECT_EQ(from_next, from + 4);
  EXPECT_EQ(to_next, to + 4);
  EXPECT_EQ(std::string(to, 4), "\x41\x41\xE9\x7F");
  EXPECT_EQ(wide().out(state, from, from + 4, from_next, to, to + 2, to_next),
            zqtc::codecvt_base::ok);
  EXPECT_EQ(from_next, from + 2);
  EXPECT_EQ(to_next, to + 2);
}

TEST(Codecvt, WideInZeroExtends) {
  std::int32_t state = 0;
  const char from[] = "a\xE9\xFF";
  char16_t to[4] = {u'x', u'x', u'x', u'x'};
  const char* from_next = nullptr;
  char16_t* to_next = nullptr;
  EXPECT_EQ(wide().in(state, from, from + 3, from_next, to, to + 4, to_next),
            zqtc::codecvt_base::ok);
  EXPECT_EQ(from_next, from + 3);
  EXPECT_EQ(to_next, to + 3);
  EXPECT_EQ(std::u16string(to, 4), u"a\u00E9\u00FFx");
  EXPECT_EQ(wide().in(state, from, from + 3, from_next, to, to + 1, to_next),
            zqtc::codecvt_base::ok);
  EXPECT_EQ(from_next, from + 1);
  EXPECT_EQ(to_next, to + 1);
  char unshifted[2];
  char* u_next = nullptr;
  EXPECT_EQ(wide().unshift(state, unshifted, unshifted + 2, u_next), zqtc::codecvt_base::noconv);
  EXPECT_EQ(u_next, unshifted);
  EXPECT_EQ(wide().encoding(), 1);
  EXPECT_TRUE(wide().always_noconv());
  EXPECT_EQ(wide().max_length(), 1);
}

}  // namespace
