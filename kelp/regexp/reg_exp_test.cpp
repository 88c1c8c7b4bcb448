// RegExp and the fixed patterns: group texts, the failures of
// getSubMatch, and how the object-name patterns split file names.
#include "kelp/regexp/reg_exp.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/testing/failure_message.h"
#include "kelp/regexp/name_patterns.h"
#include "zqt/base/stdexcept.h"

namespace {

std::string group(const RegExp& thePattern, const char* theText, std::uint32_t theGroup) {
  return std::string(thePattern.getSubMatch(zqtc::string(theText), theGroup).c_str());
}

TEST(RegExpTest, SubMatchesAndTheirFailures) {
  const RegExp aPattern(zqtc::string("(a)|(b)"));
  EXPECT_EQ(group(aPattern, "b", 1), "");
  EXPECT_EQ(group(aPattern, "b", 2), "b");
  EXPECT_EQ(failureOf([&] { group(aPattern, "b", 0); }), "Invalid position");
  EXPECT_EQ(failureOf([&] { group(aPattern, "b", 3); }), "Index 3 out of range [0, 3)");
  EXPECT_THROW(group(aPattern, "b", 3), zqtc::out_of_range);
  for (std::uint32_t aGroup : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(failureOf([&] { group(aPattern, "c", aGroup); }), "String: c does not match.");
  }
  EXPECT_EQ(aPattern.getPattern(), "(a)|(b)");
  // Copies share the compiled form.
  const RegExp aCopy(aPattern);
  EXPECT_TRUE(aCopy.matches(zqtc::string("a")));
  EXPECT_FALSE(aCopy.matches(zqtc::string("ab")));
}

TEST(RegExpTest, ObjectNamesSplitAtTheLastDotThatHasASuffix) {
  struct Case {
    const char* itsFileName;
    const char* itsName;  // null: no valid object name
    const char* itsSuffix;
  };
  const Case kCases[] = {
      {"view.calc", "view", "calc"},
      {"a.b.c", "a.b", "c"},
      {"noSuffix", "noSuffix", ""},
      {".profile", "", "profile"},
      {"name.", "name.", ""},
      {"a.b.", "a", "b."},
      {"", "", ""},
      {"a b\\c+.txt", "a b\\c+", "txt"},
      {"x,y.txt", nullptr, nullptr},
      {"a^b", nullptr, nullptr},
      {"a/b", nullptr, nullptr},
      {"a:b", nullptr, nullptr},
      {"a?b", nullptr, nullptr},
      {"a<b", nullptr, nullptr},
      {"a>b", nullptr, nullptr},
      {"a|b", nullptr, nullptr},
      {"\"*.x", "\"*", "x"},
  };
  for (const Case& aCase : kCases) {
    SCOPED_TRACE(aCase.itsFileName);
    const zqtc::string aFile(aCase.itsFileName);
    std::string aName = "(none)";
    std::string aSuffix = "(none)";
    if (objectNameWithSuffix().matches(aFile)) {
      aName = group(objectNameWithSuffix(), aCase.itsFileName, 1);
      aSuffix = group(objectNameWithSuffix(), aCase.itsFileName, 2);
    } else if (objectNameWithoutSuffix().matches(aFile)) {
      aName = aCase.itsFileName;
      aSuffix = "";
    }
    EXPECT_EQ(aName, aCase.itsName != nullptr ? aCase.itsName : "(none)");
    EXPECT_EQ(aSuffix, aCase.itsSuffix != nullptr ? aCase.itsSuffix : "(none)");
  }
  EXPECT_EQ(objectNameCharacters(), "[^\\,^\\/,^\\:,^\\?,^\\<,^\\>,^\\|]");
  EXPECT_TRUE(emptyString().empty());
}

TEST(RegExpTest, CheckMessagesGiveTheirLastLineNumber) {
  const RegExp& aPattern = checkMessageLinePattern();
  EXPECT_EQ(group(aPattern, "Error (line 12) near (line 34)", 1), "34");
  EXPECT_FALSE(aPattern.matches(zqtc::string("(line )")));
  EXPECT_FALSE(aPattern.matches(zqtc::string("(line x)")));
  EXPECT_FALSE(aPattern.matches(zqtc::string("a\n(line 5)")));
  EXPECT_FALSE(aPattern.matches(zqtc::string("(line 5)\r")));
}

}  // namespace
