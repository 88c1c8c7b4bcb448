#include "basisclient/system/path.h"

#include <gtest/gtest.h>

#include <string>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace System {
namespace {

using Basis::testing::literal_regex;
using zqtc::testing::rendered;

std::string joined(const char* base, const char* sub) {
  zqtc::string result("previous");
  joinPath(base, sub, result);
  const std::string text(result.data(), result.size());
  // The string forms give the same.
  zqtc::string viaString;
  joinPath(zqtc::string(base), sub, viaString);
  EXPECT_EQ(std::string(viaString.data(), viaString.size()), text);
  joinPath(zqtc::string(base), zqtc::string(sub), viaString);
  EXPECT_EQ(std::string(viaString.data(), viaString.size()), text);
  return text;
}

TEST(JoinPath, OneSeparatorBetweenBaseAndSubPath) {
  EXPECT_EQ(joined("/data", "logs"), "/data/logs");
  EXPECT_EQ(joined("/data/", "logs"), "/data/logs");
  EXPECT_EQ(joined("/data", "logs/today"), "/data/logs/today");
  EXPECT_EQ(joined("", "logs"), "logs");
  EXPECT_EQ(joined("", "/abs"), "/abs");  // nothing to join it to
  EXPECT_EQ(joined("/data", ""), "/data");
  EXPECT_EQ(joined("", ""), "");
  EXPECT_EQ(joined("rel", "a\\b"), "rel/a\\b");  // a backslash is a name character
}

TEST(JoinPath, ResultMayBeAnArgument) {
  zqtc::string path("/data");
  joinPath(path, "logs", path);
  EXPECT_STREQ(path.c_str(), "/data/logs");
  zqtc::string twice("x");
  joinPath(twice, twice, twice);
  EXPECT_STREQ(twice.c_str(), "x/x");
}

// A joined path that would pass the limit is an error, never a cut path.
TEST(JoinPath, TooLongIsAnErrorAndLeavesTheResult) {
  const std::string base(200, 'b');
  const std::string fits(54, 's');     // 200 + 1 + 54 = 255
  const std::string tooLong(55, 's');  // 256
  zqtc::string result("kept");
  joinPath(base.c_str(), fits.c_str(), result);
  EXPECT_EQ(result.size(), 255u);
  result = "kept";
  try {
    joinPath(base.c_str(), tooLong.c_str(), result);
    FAIL() << "no error";
  } catch (const zqtc::runtime_error& e) {
    EXPECT_EQ(e.error_code(), 2000001);
    EXPECT_EQ(rendered(e),
              "Generic file error; $message$=Path too long; $length$=256; $limit$=255");
  }
  EXPECT_STREQ(result.c_str(), "kept");
  EXPECT_THROW(joinPath("", std::string(256, 'x').c_str(), result), zqtc::runtime_error);
  EXPECT_THROW(joinPath(std::string(300, 'x').c_str(), "", result), zqtc::runtime_error);
}

TEST(JoinPath, ReadOnlyResultIsRefused) {
  zqtc::string view = zqtc::string::view("fixed");
  EXPECT_THROW(joinPath("/a", "b", view), zqtc::rvalue_error);
}

TEST(JoinPathDeathTest, AbsoluteSubPathIsAnAssertion) {
  zqtc::string result;
  EXPECT_DEATH(joinPath("/data", "/other", result),
               Basis::testing::assertionReport(
                   "basisclient/system/impl/path.cpp", "[0-9]+", 2000001,
                   literal_regex("Generic file error; $condition$=isRelative(subPath, subPathLen); "
                                 "$message$=Invalid subpath")));
}

TEST(IsRelative, OnlyALeadingSlashMakesAPathAbsolute) {
  EXPECT_FALSE(isRelative("/a", 2));
  EXPECT_FALSE(isRelative("/", 1));
  EXPECT_TRUE(isRelative("a/b", 3));
  EXPECT_TRUE(isRelative("/a", 0));
  EXPECT_TRUE(isRelative("C:\\x", 4));
}

struct Parts {
  std::string directory, fileName, baseName, extension;
  bool operator==(const Parts&) const = default;
};

Parts split(const char* path) {
  zqtc::string d("x"), f("x"), b("x"), e("x");
  splitPath(zqtc::string(path), d, f, b, e);
  return {d.c_str(), f.c_str(), b.c_str(), e.c_str()};
}

TEST(SplitPath, DirectoryFileBaseAndExtension) {
  EXPECT_EQ(split("a/b.c/file.tar.gz"), (Parts{"a/b.c/", "file.tar.gz", "file.tar", "gz"}));
  EXPECT_EQ(split("README"), (Parts{"", "README", "README", ""}));
  EXPECT_EQ(split("/dir/"), (Parts{"/dir/", "", "", ""}));
  EXPECT_EQ(split("/.profile"), (Parts{"/", ".profile", "", "profile"}));
  EXPECT_EQ(split("name."), (Parts{"", "name.", "name", ""}));
  EXPECT_EQ(split(""), (Parts{"", "", "", ""}));
  EXPECT_EQ(split("a\\b.txt"), (Parts{"", "a\\b.txt", "a\\b", "txt"}));
}

TEST(SplitPath, PathMayBeAnOutputAndOutputsMustBeWritable) {
  zqtc::string path("dir/f.txt"), f, b, e;
  splitPath(path, path, f, b, e);
  EXPECT_STREQ(path.c_str(), "dir/");
  EXPECT_STREQ(f.c_str(), "f.txt");
  zqtc::string view = zqtc::string::view("fixed");
  EXPECT_THROW(splitPath(zqtc::string("a/b"), view, f, b, e), zqtc::rvalue_error);
}

}  // namespace
}  // namespace System
