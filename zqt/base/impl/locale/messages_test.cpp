#include "zqt/base/messages.h"

#include <gtest/gtest.h>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

template <class CharT>
void check_no_catalogues(const CharT* default_text) {
  testing::counting_allocator a;
  {
    const messages<CharT> facet(a);
    const locale loc;
    EXPECT_EQ(facet.open(basic_string<char>("zqt_messages", a), loc), -1);
    EXPECT_EQ(facet.open(basic_string<char>(a), loc), -1);
    const basic_string<CharT> text(default_text, a);
    for (messages_base::catalog c : {-1, 0, 7}) {
      const basic_string<CharT> got = facet.get(c, 1, 2, text);
      EXPECT_EQ(got.compare(text), 0);
      EXPECT_EQ(&got.get_allocator(), &a);
      facet.close(c);
    }
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(Messages, NoCatalogueOpensEveryRequestGetsItsDefault) {
  check_no_catalogues<char>("a default text longer than the inline capacity of a string");
  check_no_catalogues<char16_t>(u"default");
}

TEST(Messages, InTheNeutralLocale) {
  const locale loc;
  EXPECT_EQ(use_facet<messages<char>>(loc).open(basic_string<char>("any"), loc), -1);
  const basic_string<char16_t> text(u"fallback");
  EXPECT_EQ(use_facet<messages<char16_t>>(loc).get(-1, 0, 0, text).compare(text), 0);
}

}  // namespace
}  // namespace zqtc
