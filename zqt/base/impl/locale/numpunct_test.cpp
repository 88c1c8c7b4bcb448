#include "zqt/base/numpunct.h"

#include <gtest/gtest.h>

#include "zqt/base/locale.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

TEST(Numpunct, FixedPunctuationForBothCharacterTypes) {
  const zqtc::locale loc;
  const auto& narrow = zqtc::use_facet<zqtc::numpunct<char>>(loc);
  const auto& wide = zqtc::use_facet<zqtc::numpunct<char16_t>>(loc);
  EXPECT_EQ(narrow.decimal_point(), '.');
  EXPECT_EQ(narrow.thousands_sep(), ',');
  EXPECT_TRUE(narrow.grouping().empty());
  EXPECT_EQ(narrow.truename().compare("true"), 0);
  EXPECT_EQ(narrow.falsename().compare("false"), 0);
  EXPECT_EQ(wide.decimal_point(), u'.');
  EXPECT_EQ(wide.thousands_sep(), u',');
  EXPECT_TRUE(wide.grouping().empty());
  EXPECT_EQ(wide.truename().compare(u"true"), 0);
  EXPECT_EQ(wide.falsename().compare(u"false"), 0);
}

TEST(Numpunct, NamesAreBuiltOnTheCallersAllocator) {
  zqtc::testing::counting_allocator a;
  const zqtc::numpunct<char> facet;
  const zqtc::basic_string<char> name = facet.truename(a);
  EXPECT_EQ(&name.get_allocator(), &a);
  EXPECT_EQ(&facet.grouping(a).get_allocator(), &a);
}

}  // namespace
