// Path names: one table per function, from the rules of
// kelp/base/sys_paths.h; "(untouched)" marks an output that the
// function leaves as it was.
#include "kelp/base/sys_paths.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/parameter_store.h"
#include "kelp/base/testing/failure_message.h"
#include "testing_support/temporary_directory.h"

namespace {

using PathFunction = void (*)(const zqtc::string&, zqtc::string&);

struct PathCase {
  const char* itsPath;
  const char* itsResult;
};

void expectTable(PathFunction theFunction, std::initializer_list<PathCase> theCases) {
  for (const PathCase& aCase : theCases) {
    zqtc::string aResult("(untouched)");
    theFunction(zqtc::string(aCase.itsPath), aResult);
    EXPECT_EQ(std::string(aResult.c_str()), aCase.itsResult) << "path \"" << aCase.itsPath << "\"";
  }
}

TEST(SysPathsTest, PiecesOfAPath) {
  expectTable(sys::normalizePath, {{"C:\\a\\b/c", "C:/a/b/c"}, {"A//b\\", "A//b/"}});
  expectTable(sys::getDirPart, {{"a", ""},
                                {"/a", ""},
                                {"", ""},
                                {"C:\\x\\y.txt", "C:/x"},
                                {"/ws/p/a.txt", "/ws/p"},
                                {"/ws/p/", "/ws/p"}});
  expectTable(sys::getFilePart, {{"C:/x/", ""}, {"y.txt", "y.txt"}, {"/ws\\p\\a.txt", "a.txt"}});
  expectTable(sys::getBaseName, {{"/ws/name/", "name"},
                                 {"/ws/name", "name"},
                                 {"abc/", "abc/"},
                                 {"x", "(untouched)"},
                                 {"", "(untouched)"},
                                 {"ab", "ab"}});
  expectTable(sys::getParentDir, {{"/a/b", "/a"},
                                  {"/a/", "/a"},
                                  {"C:/", "C:"},
                                  {"C:/a", "C:"},
                                  {"/a", "(untouched)"},
                                  {"", "(untouched)"},
                                  {"a", "(untouched)"}});
  expectTable(sys::withTrailingSlash, {{"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a\\b", "a/b/"}});
}

TEST(SysPathsTest, AbsolutePathsBeginWithASlash) {
  for (const char* aPath : {"/x", "/", "//x"})
    EXPECT_TRUE(sys::isAbsolutePath(zqtc::string(aPath)));
  for (const char* aPath : {"", "x", "C:/x", "C:x", "C:\\x", "./x"}) {
    EXPECT_FALSE(sys::isAbsolutePath(zqtc::string(aPath))) << aPath;
  }
}

TEST(SysPathsTest, Joining) {
  struct JoinCase {
    const char* itsDirectory;
    const char* itsName;
    const char* itsExtension;
    const char* itsConcat;
    const char* itsFileName;
    const char* itsRelativeToAbsolute;
  };
  const JoinCase kCases[] = {
      {"", "n", "", "n", "n", "n"},
      {"/", "n", "x", "//n", "//n.x", "/n"},
      {"C:/", "n", "x", "C:/n", "C:/n.x", "C:/n"},
      {"C:\\x", "n", "", "C:/x/n", "C:/x/n", "C:/x/n"},
      {"/ws", "p\\a.txt", "kelpMeta", "/ws/p/a.txt", "/ws/p/a.txt.kelpMeta", "/ws/p/a.txt"},
      {"/ws", "", "kelpConfig", "/ws/", "/ws/.kelpConfig", "/ws/"},
  };
  for (const JoinCase& aCase : kCases) {
    SCOPED_TRACE(aCase.itsDirectory + std::string(" + ") + aCase.itsName);
    const zqtc::string aDirectory(aCase.itsDirectory);
    const zqtc::string aName(aCase.itsName);
    zqtc::string aResult;
    sys::concatPath(aDirectory, aName, aResult);
    EXPECT_EQ(aResult, aCase.itsConcat);
    sys::makeFileName(aDirectory, aName, zqtc::string(aCase.itsExtension), aResult);
    EXPECT_EQ(aResult, aCase.itsFileName);
    sys::relativeToAbsoluteName(aName, aDirectory, aResult);
    EXPECT_EQ(aResult, aCase.itsRelativeToAbsolute);
  }
  zqtc::string aName;
  sys::makeStampedFileName(zqtc::string("/d"), zqtc::string("f"), zqtc::string(), false, aName);
  EXPECT_EQ(aName, "/d/f.");
  sys::makeStampedFileName(zqtc::string("/d"), zqtc::string("commands"), zqtc::string("log"), true,
                           aName);
  ASSERT_TRUE(aName.starts_with(zqtc::string("/d/commands_")));
  ASSERT_TRUE(aName.ends_with(zqtc::string(".log")));
  for (char aChar : aName.substr(12, aName.size() - 16)) EXPECT_TRUE(aChar >= '0' && aChar <= '9');
}

TEST(SysPathsTest, ResolvingDotsAndDotDots) {
  expectTable(sys::resolvePath, {{"C:/x/../y/./z/", "C:/y/z"},
                                 {"C:/..", ""},
                                 {"a//b", "a//b"},
                                 {"/a/./b/../c", "/a/c"},
                                 {"", ""},
                                 {".", ""},
                                 {"/..", ""}});
  for (const char* aPath : {"../a", "/../..", "a/../../b"}) {
    EXPECT_EQ(failureOf([&] {
                zqtc::string aResult;
                sys::resolvePath(zqtc::string(aPath), aResult);
              }),
              std::string("Failed to resolve path: \"") + aPath + "\"");
  }
}

TEST(SysPathsTest, PrefixesAtComponentBoundaries) {
  const auto prefixes = [](const char* thePath, zqtc::set<zqtc::string> theSet) {
    sys::getPathPrefixes(zqtc::string(thePath), theSet);
    std::string aText;
    for (const zqtc::string& aPrefix : theSet) aText += "<" + std::string(aPrefix.c_str()) + ">";
    return aText;
  };
  EXPECT_EQ(prefixes("C:/a/b", {}), "<C:><C:/a><C:/a/b>");
  EXPECT_EQ(prefixes("C:/a/b/", {}), "<C:><C:/a><C:/a/b>");
  EXPECT_EQ(prefixes("/x/y", {}), "</x></x/y>");
  EXPECT_EQ(prefixes("C:/a", {zqtc::string("C:")}), "<C:><C:/a>");
  EXPECT_EQ(prefixes("/a/\"b/c\"/d", {}), "</a></a/\"b/c\"></a/\"b/c\"/d>");
  EXPECT_EQ(failureOf([&] { prefixes("/a/\"b", {}); }), "Unclosed quote: \"b");
}

TEST(SysPathsTest, RealPathsAndTheCurrentDirectory) {
  setParameters(RCP<ParameterStore>(new ParameterStore()));
  testing_support::TemporaryDirectory aDirectory;
  char aSaved[4096];
  ASSERT_NE(getcwd(aSaved, sizeof aSaved), nullptr);
  ASSERT_EQ(chdir(aDirectory.path().c_str()), 0);
  const std::string aHere = aDirectory.path();
  zqtc::string aCurrent;
  sys::getCurrentDirectory(aCurrent);
  EXPECT_EQ(std::string(aCurrent.c_str()), aHere);
  expectTable(sys::getRealPath,
              {{"/a/b/../c/./d/", "/a/c/d"}, {"/..", "/"}, {"//a//b", "/a/b"}, {"/", "/"}});
  zqtc::string aReal;
  sys::getRealPath(zqtc::string("ws/x/.."), aReal);
  EXPECT_EQ(std::string(aReal.c_str()), aHere + "/ws");
  sys::getRealPath(zqtc::string(""), aReal);
  EXPECT_EQ(std::string(aReal.c_str()), aHere);
  sys::getRealPath(zqtc::string("..\\up"), aReal);
  EXPECT_EQ(std::string(aReal.c_str()), aHere.substr(0, aHere.rfind('/')) + "/up");
  // A removed current directory cannot be named.
  const std::string aGone = aHere + "/gone";
  ASSERT_EQ(mkdir(aGone.c_str(), 0700), 0);
  ASSERT_EQ(chdir(aGone.c_str()), 0);
  ASSERT_EQ(rmdir(aGone.c_str()), 0);
  EXPECT_EQ(failureOf([] {
              zqtc::string aResult;
              sys::getCurrentDirectory(aResult);
            }),
            "Unable to determine current directory.");
  ASSERT_EQ(chdir(aSaved), 0);
}

}  // namespace
