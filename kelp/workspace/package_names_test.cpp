// Package names of command arguments, directories of package names, and
// mixed file and directory arguments.
#include "kelp/workspace/package_names.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/testing/failure_message.h"
#include "kelp/workspace/testing/workspace_fixture.h"

namespace {

using RepositoryAccess::WorkSpace;

class PackageNamesTest : public kelp_testing::WorkSpaceTest {
 protected:
  std::string package(const std::string& theArgument) {
    zqtc::string aPackage("(untouched)");
    const std::string aFailure =
        failureOf([&] { normalizePackage(zqtc::string(theArgument.c_str()), aPackage); });
    return aFailure != "(no error)" ? aFailure : aPackage.c_str();
  }
  // Opens the workspace "ws" of the scratch directory from theDirectory.
  void openFrom(const std::string& theDirectory) {
    enter(theDirectory);
    freshRun();
    WorkSpace::openWorkSpace(false);
    ASSERT_TRUE(WorkSpace::isInWorkSpace());
  }
};

TEST_F(PackageNamesTest, ArgumentsOutsideAWorkSpace) {
  EXPECT_EQ(package("a.b"), "a.b");
  EXPECT_EQ(package("."), "\".\"");
  EXPECT_EQ(package(".a"), "\".a\"");
  EXPECT_EQ(package("x/y"), "");
  EXPECT_EQ(package("/abs/p"),
            "Not in a workspace. Cannot resolve absolute file system path: \"/abs/p\"");
}

TEST_F(PackageNamesTest, PathsInsideTheWorkSpace) {
  makeWorkSpace("ws");
  for (const char* aDirectory : {"ws/x", "ws/x/y", "ws/a.b", "ws/c++"}) {
    ASSERT_EQ(mkdir(path(aDirectory).c_str(), 0700), 0) << aDirectory;
  }
  openFrom("ws");
  struct Case {
    const char* itsArgument;
    const char* itsPackage;
  };
  const Case kCases[] = {
      {"a.b", "a.b"},    {"a.b/", "\"a.b\""},   {"./", ""},      {"x/y/", "x.y"},
      {"x\\y\\", "x.y"}, {"x/./y/../y", "x.y"}, {"c++/", "c++"}, {"a.b/q/", "\"a.b\".q"},
  };
  for (const Case& aCase : kCases)
    EXPECT_EQ(package(aCase.itsArgument), aCase.itsPackage) << aCase.itsArgument;
  // An absolute path is made relative without resolving its dots first.
  EXPECT_EQ(package(path("ws/x/y")), "x.y");
  EXPECT_EQ(package("..\\other"), "Failed to normalize package: \"..\\other\"");
  EXPECT_EQ(package(path("elsewhere")),
            "Failed to normalize package: \"" + path("elsewhere") + "\"");
  openFrom("ws/x/y");
  EXPECT_EQ(package("./"), "x.y");
  EXPECT_EQ(package("../"), "x");
  zqtc::string aPackage;
  fileNameToPackageName(zqtc::string("sub/f.txt"), aPackage);
  EXPECT_EQ(aPackage, "x.y.sub");
  zqtc::vector<zqtc::string> aPackages;
  zqtc::vector<zqtc::string> anArguments;
  anArguments.push_back(zqtc::string("p"));
  anArguments.push_back(zqtc::string("./"));
  normalizePackages(anArguments, aPackages);
  ASSERT_EQ(aPackages.size(), 2u);
  EXPECT_EQ(aPackages[1], "x.y");
}

// Object commands take the package from the parameter package.
TEST_F(PackageNamesTest, ObjectCommandsTakeThePackageParameter) {
  for (const char* aWhat : {"object", "OBJECTS", "history"}) {
    freshRun();
    setParameterValue(parameters::what(), zqtc::string(aWhat));
    setParameterValue(parameters::package(), zqtc::string(".p"));
    EXPECT_EQ(package("/anything/x"), ".p") << aWhat;
  }
  freshRun();
  setParameterValue(parameters::what(), zqtc::string("package"));
  setParameterValue(parameters::package(), zqtc::string("p"));
  EXPECT_EQ(package("q"), "q");
}

TEST_F(PackageNamesTest, DirectoriesOfPackageNames) {
  const auto directory = [](const char* thePackage) {
    zqtc::string aDirectory("(untouched)");
    const std::string aFailure =
        failureOf([&] { packageNameToDirName(zqtc::string(thePackage), aDirectory); });
    return aFailure != "(no error)" ? aFailure : std::string(aDirectory.c_str());
  };
  EXPECT_EQ(directory("a.\"b.c\".d"), "a/b.c/d");
  EXPECT_EQ(directory("a."), "a");
  EXPECT_EQ(directory(""), "(untouched)");
  EXPECT_EQ(directory("\"\""), "\"\"");
  EXPECT_EQ(directory(".a"),
            "Empty super package for sub package \"a\". Use double quotes to enclose "
            "dot-separated package names.");
  EXPECT_EQ(directory("a..b"),
            "Empty super package for sub package \"b\". Use double quotes to enclose "
            "dot-separated package names.");
  EXPECT_EQ(directory("a.\"b"), "Unclosed quote: \"b");
  zqtc::string anUnquoted;
  unquote(zqtc::string("\"x\""), anUnquoted);
  EXPECT_EQ(anUnquoted, "x");
  unquote(zqtc::string("\"x"), anUnquoted);
  EXPECT_EQ(anUnquoted, "\"x");
}

TEST_F(PackageNamesTest, PackageDirectoriesThatWouldLeaveTheirParent) {
  for (const char* aKept : {"a", "a.b", "a.\"b.c\".d", "a.\"..x\"", "a.b\"c\""}) {
    EXPECT_TRUE(packageDirectoryStaysInside(zqtc::string(aKept))) << aKept;
  }
  const std::string aRefused[] = {
      "",           "a.\"..\"",     "\"..\".b",
      "a.\".\"",    "a.\"\"\"\"",   "a..b",
      "a.",         "a/b",          "/etc",
      "a.\"../x\"", "a.\"..\\..\"", "a\\b",
      "a.\"b",      ".a",           std::string("a\0b", 3),
  };
  for (const std::string& aPackage : aRefused) {
    EXPECT_FALSE(packageDirectoryStaysInside(zqtc::string(aPackage.data(), aPackage.size())))
        << aPackage;
  }
}

TEST_F(PackageNamesTest, FilesAndDirectoriesOfMixedArguments) {
  zqtc::vector<zqtc::string> anArguments;
  for (const char* anArgument : {"x/y.txt", "pkg/", "pkg\\", "x/y.txt", "a"}) {
    anArguments.push_back(zqtc::string(anArgument));
  }
  zqtc::vector<zqtc::string> aFiles;
  zqtc::vector<zqtc::string> aDirectories;
  aFiles.push_back(zqtc::string("replaced"));
  splitFilesAndDirectories(anArguments, aFiles, aDirectories);
  ASSERT_EQ(aFiles.size(), 2u);
  EXPECT_EQ(aFiles[0], "a");
  EXPECT_EQ(aFiles[1], "x/y.txt");
  ASSERT_EQ(aDirectories.size(), 2u);
  EXPECT_EQ(aDirectories[0], "pkg/");
  EXPECT_EQ(aDirectories[1], "pkg\\");
  EXPECT_TRUE(isDirectoryArgument(zqtc::string("p\\")));
  EXPECT_FALSE(isDirectoryArgument(zqtc::string("p")));
}

}  // namespace
