// The text routines, the failure path and the path joining of the system
// layer.
#include "kelp/base/utils.h"

#include <gtest/gtest.h>

#include "basisclient/testing/turkish_locale.h"
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/base/testing/failure_message.h"
#include "zqt/base/exception.h"

namespace {

zqtc::string pieces(const char* theText, char theDelimiter) {
  zqtc::vector<zqtc::string> aParts;
  utils::split(zqtc::string(theText), theDelimiter, aParts);
  zqtc::string aText;
  for (const zqtc::string& aPart : aParts) aText += "<" + aPart + ">";
  return aText;
}

TEST(UtilsTest, TextRoutines) {
  EXPECT_TRUE(utils::equalsIgnoreCase(zqtc::string("CheckOut"), zqtc::string("checkout")));
  EXPECT_FALSE(utils::equalsIgnoreCase(zqtc::string("abc"), zqtc::string("abcd")));
  EXPECT_TRUE(utils::equalsIgnoreCase(zqtc::string(), zqtc::string()));
  EXPECT_FALSE(utils::equalsIgnoreCase(zqtc::string("\xc3\xa4"), zqtc::string("\xc3\x84")));
  EXPECT_EQ(utils::toUpper(zqtc::string("aZ1\xe9")), "AZ1\xe9");
  EXPECT_EQ(utils::trimRight(zqtc::string("  a b \t\r\n")), "  a b");
  EXPECT_EQ(utils::trimRight(zqtc::string(" \t")), "");
  EXPECT_EQ(pieces("a/b/c", '/'), "<a><b><c>");
  EXPECT_EQ(pieces("a//b", '/'), "<a><><b>");
  EXPECT_EQ(pieces("/a", '/'), "<><a>");
  EXPECT_EQ(pieces("a/", '/'), "<a>");
  EXPECT_EQ(pieces("", '/'), "");
  zqtc::string aJoined("old");
  utils::join(zqtc::vector<zqtc::string>(), ',', aJoined);
  EXPECT_EQ(aJoined, "");
}

using TurkishLocale = Basis::testing::TurkishLocaleTest;

// The C library folds 'i' to 0xDD and 'I' to 0xFD here: action words and
// upper-case copies still go by ASCII case alone, and the Turkish letters
// match no ASCII letter.
TEST_F(TurkishLocale, ActionWordsMatchInAnyASCIICase) {
  EXPECT_TRUE(utils::equalsIgnoreCase(zqtc::string("init"), zqtc::string("INIT")));
  EXPECT_TRUE(matchesIgnoreCase(actions::commit(), zqtc::string("COMMIT")));
  EXPECT_TRUE(matchesIgnoreCase(actions::list(), zqtc::string("List")));
  EXPECT_TRUE(matchesIgnoreCase(actions::import(), zqtc::string("IMPORT")));
  EXPECT_FALSE(utils::equalsIgnoreCase(zqtc::string("\xDDNIT"), zqtc::string("init")));
  EXPECT_FALSE(utils::equalsIgnoreCase(zqtc::string("\xFDnit"), zqtc::string("INIT")));
  EXPECT_EQ(utils::toUpper(zqtc::string("commit -i")), "COMMIT -I");
  EXPECT_EQ(utils::toUpper(zqtc::string("\xFD\xDD")), "\xFD\xDD");
}

// The message is the text as written: dollar signs and backslashes are no
// template syntax.
TEST(UtilsTest, FailureMessageKeepsEveryCharacter) {
  try {
    KELP_FAIL("c", "kelp: Could not parse commandline argument: -$x$ C:\\ws $");
    FAIL() << "no error";
  } catch (const zqtc::logic_error& anError) {
    EXPECT_EQ(messageOf(anError), "kelp: Could not parse commandline argument: -$x$ C:\\ws $");
    EXPECT_EQ(anError.error_code(), 100);
  }
}

TEST(SysTest, PathJoining) {
  struct Case {
    const char* itsDirectory;
    const char* itsName;
    const char* itsResult;
  };
  const Case kCases[] = {
      {"", "n", "n"}, {"/", "n", "//n"}, {"C:/", "n", "C:/n"}, {"C:\\x", "n", "C:/x/n"}};
  for (const Case& aCase : kCases) {
    zqtc::string aResult;
    sys::concatPath(zqtc::string(aCase.itsDirectory), zqtc::string(aCase.itsName), aResult);
    EXPECT_EQ(aResult, aCase.itsResult);
  }
  zqtc::string aName;
  sys::makeStampedFileName(zqtc::string("/d"), zqtc::string("f"), zqtc::string(), false, aName);
  EXPECT_EQ(aName, "/d/f.");
}

}  // namespace
