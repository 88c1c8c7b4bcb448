// The help file beside a provider's library: the extension rule and the
// UTF-8 reading of the path, against the compiler's own UTF-16 literals.
#include "mdxerrorlookup/help_file.h"

#include <gtest/gtest.h>

#include <string>

namespace MdxErrorLookup {
namespace {

TEST(HelpFile, TakesTheLibrarysNameWithTheHelpExtension) {
  struct Case {
    const char* library;
    const char16_t* helpFile;  // null: E_FAIL
  } const cases[] = {
      {"/opt/mdx/provider.dll", u"/opt/mdx/provider.hlp"},
      {"/opt/mdx/provider.so.1", u"/opt/mdx/provider.so.hlp"},
      {"/opt/mdx.d/provider", u"/opt/mdx.d/provider.hlp"},
      {"/opt/mdx/.so", u"/opt/mdx/.hlp"},
      {"provider.dll", u"provider.hlp"},
      {"x", u"x.hlp"},
      // Every width of UTF-8 sequence at both ends of its range.
      {"/\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF.dll",
       u"/\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF.hlp"},
      {"", nullptr},
      {"/", nullptr},
      {"/opt/mdx/", nullptr},
      // Not UTF-8: cut, overlong, a surrogate, past U+10FFFF, a lone
      // continuation byte, bytes that never start a sequence.
      {"/opt/\xC3", nullptr},
      {"/opt/\xE2\x82/x.dll", nullptr},
      {"/opt/\xC0\xAF/x.dll", nullptr},
      {"/opt/\xE0\x9F\xBF/x.dll", nullptr},
      {"/opt/\xED\xA0\x80/x.dll", nullptr},
      {"/opt/\xF4\x90\x80\x80/x.dll", nullptr},
      {"/opt/\x80/x.dll", nullptr},
      {"/opt/\xFF/x.dll", nullptr},
  };
  for (const Case& c : cases) {
    Text helpFile = nullptr;
    const HRESULT result = helpFileBeside(c.library, &helpFile);
    if (c.helpFile == nullptr) {
      EXPECT_EQ(result, E_FAIL) << c.library;
      EXPECT_EQ(helpFile, nullptr) << c.library;
    } else {
      EXPECT_EQ(result, S_OK) << c.library;
      ASSERT_NE(helpFile, nullptr) << c.library;
      EXPECT_EQ(std::u16string(helpFile), c.helpFile) << c.library;
    }
    freeText(helpFile);
  }
}

}  // namespace
}  // namespace MdxErrorLookup
