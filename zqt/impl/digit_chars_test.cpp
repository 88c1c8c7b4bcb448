#include "zqt/base/digit_chars.h"

#include <gtest/gtest.h>

namespace zqtc::impl {
namespace {

TEST(DigitChars, PicksTheTableByCase) {
  EXPECT_STREQ(digit_chars(false), "0123456789abcdefx");
  EXPECT_STREQ(digit_chars(true), "0123456789ABCDEFX");
  EXPECT_EQ(digit_chars(true), digit_chars_upper());
  EXPECT_EQ(digit_chars(false), digit_chars_lower());
}

}  // namespace
}  // namespace zqtc::impl
