// Directory relations: relative names, sub-directories and files in
// directories, from the names alone; repeated questions come from the
// caches.
#include "kelp/base/sys_relations.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/testing/failure_message.h"
#include "zqt/base/iostream.h"

namespace {

std::string relativeDir(const char* theAbsolute, const char* theBase) {
  zqtc::string aResult("(untouched)");
  sys::absoluteToRelativeDirName(zqtc::string(theAbsolute), zqtc::string(theBase), aResult);
  return aResult.c_str();
}

class SysRelationsTest : public ::testing::Test {
 protected:
  void SetUp() override { setParameters(RCP<ParameterStore>(new ParameterStore())); }
};

TEST_F(SysRelationsTest, RelativeDirectoryNames) {
  struct Case {
    const char* itsAbsolute;
    const char* itsBase;
    const char* itsRelative;
  };
  const Case kCases[] = {
      {"/ws/pkg/sub", "/ws", "pkg/sub/"},
      {"/ws", "/ws/pkg/sub", "../../"},
      {"/ws/abc", "/ws/abd", "../abc/"},
      {"/xy", "/x/zz", "../../xy/"},
      {"/x/zz", "/xy", "../x/zz/"},
      {"\\ws", "/ws/", ""},
      {"", "/ws", ""},
      {"\\ws", "", "\\ws"},
      {"/ws/a/b/", "/ws/a/", "b/"},
      {"/ws/a+b/c", "/ws/a+b", "c/"},
      // Names without a '/' in their shared part (left open by the rules):
      // compared from their start.
      {"abc", "abd", "../abc/"},
  };
  for (const Case& aCase : kCases) {
    EXPECT_EQ(relativeDir(aCase.itsAbsolute, aCase.itsBase), aCase.itsRelative)
        << aCase.itsAbsolute << " against " << aCase.itsBase;
  }
  for (const char* aBase : {"C:/x", "x/y"}) {
    EXPECT_EQ(failureOf([&] { relativeDir("/x", aBase); }),
              "The absolute directory name and the base directory name are on different drives.");
  }
}

TEST_F(SysRelationsTest, RelativeFileNames) {
  const auto relativeFile = [](const char* theFile, const char* theBase) {
    zqtc::string aResult;
    sys::absoluteToRelativeFileName(zqtc::string(theFile), zqtc::string(theBase), aResult);
    return std::string(aResult.c_str());
  };
  EXPECT_EQ(relativeFile("/ws/pkg/a.txt", "/ws"), "pkg/a.txt");
  EXPECT_EQ(relativeFile("/ws/a.txt", "/ws"), "a.txt");
  EXPECT_EQ(relativeFile("/ws/a.txt", "/ws/pkg"), "../a.txt");
}

TEST_F(SysRelationsTest, SubDirectoriesAndFilesInDirectories) {
  EXPECT_TRUE(sys::isSubDir(zqtc::string("/ws/pkg/sub"), zqtc::string("/ws")));
  EXPECT_TRUE(sys::isSubDir(zqtc::string("/ws"), zqtc::string("/ws")));
  EXPECT_FALSE(sys::isSubDir(zqtc::string("/ws/a"), zqtc::string("/ws/b")));
  EXPECT_FALSE(sys::isSubDir(zqtc::string("/wsx"), zqtc::string("/ws")));
  EXPECT_FALSE(sys::isSubDir(zqtc::string("/ws"), zqtc::string("/ws/pkg")));
  struct Case {
    const char* itsFile;
    const char* itsDirectory;
    bool itsDirectly;
    bool itsBelow;
  };
  const Case kCases[] = {
      {"/ws/pkg/a.txt", "/ws/pkg", true, true},       {"/ws/pkg/sub/a.txt", "/ws/pkg", false, true},
      {"/ws/pkg/sub/a.txt", "/ws/pkg/", false, true}, {"/ws/pkg/a.txt", "/ws/pkg/", false, true},
      {"/ws/pkgx/a.txt", "/ws/pkg", false, false},    {"/ws/a.txt", "/ws/pkg", false, false},
  };
  for (const Case& aCase : kCases) {
    SCOPED_TRACE(std::string(aCase.itsFile) + " in " + aCase.itsDirectory);
    EXPECT_EQ(
        sys::isFileInDir(zqtc::string(aCase.itsFile), zqtc::string(aCase.itsDirectory), false),
        aCase.itsDirectly);
    EXPECT_EQ(sys::isFileInDir(zqtc::string(aCase.itsFile), zqtc::string(aCase.itsDirectory), true),
              aCase.itsBelow);
  }
}

// A second identical question is answered from the cache: only the first
// debugging lines of the computation are written.
TEST_F(SysRelationsTest, RepeatedQuestionsComeFromTheCache) {
  setParameterFlag(parameters::debugPaths());
  testing::internal::CaptureStdout();
  relativeDir("/r/cached/pkg", "/r/cached");
  zqtc::cout().flush();
  const std::string aFirst = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  relativeDir("/r/cached/pkg", "/r/cached");
  zqtc::cout().flush();
  const std::string aSecond = testing::internal::GetCapturedStdout();
  EXPECT_NE(aFirst.find("absoluteToRelativeDirName 17 (done; theRelativeDirName): pkg/\n"),
            std::string::npos)
      << aFirst;
  EXPECT_EQ(aSecond,
            "absoluteToRelativeDirName 1 (theAbsoluteDirName): /r/cached/pkg\n"
            "absoluteToRelativeDirName 2 (theBaseDirName): /r/cached\n"
            "absoluteToRelativeDirName 3 (aNormalizedAbsoluteDirName): /r/cached/pkg/\n"
            "absoluteToRelativeDirName 4 (aNormalizedBaseDirName): /r/cached/\n"
            "absoluteToRelativeDirName 5 (done; theRelativeDirName): pkg/\n");
}

}  // namespace
