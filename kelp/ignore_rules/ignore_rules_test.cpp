// The ignore rules over one tree of rule files: which paths they ignore,
// nested rule files, includes of any level beating excludes of any level,
// directories whose names hold pattern characters; the debug output, the
// caches and the failures.
#include "kelp/ignore_rules/ignore_rules.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kelp/base/testing/failure_message.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "zqt/base/iostream.h"

namespace {

using testing_support::writeTestFile;
using RepositoryAccess::WorkSpace;

class IgnoreRulesTest : public kelp_testing::WorkSpaceTest {
 protected:
  // The workspace "ws" below the root "root" with the rule files
  // (directory relative to the root, text), opened from ws.
  void makeTree(std::initializer_list<std::pair<const char*, const char*>> theRuleFiles) {
    ASSERT_EQ(mkdir(path("root").c_str(), 0700), 0);
    makeWorkSpace("root/ws");
    for (const auto& aRuleFile : theRuleFiles) {
      std::filesystem::create_directories(path(std::string("root/") + aRuleFile.first));
      writeTestFile(path(std::string("root/") + aRuleFile.first + "/.kelpignore"),
                    aRuleFile.second);
    }
    enter("root/ws");
    WorkSpace::openWorkSpace(false);
    ASSERT_TRUE(WorkSpace::isInWorkSpace());
  }
  // A fresh set of rules and caches for each test.
  Ignore itsRules;
};

TEST_F(IgnoreRulesTest, TheTableOfPaths) {
  makeTree({
      // Above the workspace: never read for paths inside it.
      {"", R"({"exclude":[".*"]})"},
      {"ws", R"({"exclude":[".*\\.html", ".*\\.bak", ".*\\.bak"], "other":1})"},
      {"ws/p", R"({"include":["index\\.html"]})"},
      {"ws/q+r", R"({"exclude":["Debug/.*"]})"},
      {"ws/d.(x)", R"({"exclude":["a.txt"]})"},
      {"ws/[x]{2}", R"({"exclude":["y"]})"},
      {"ws/inc", R"({"include":[".*"]})"},
      {"ws/inc/deep", R"({"exclude":[".*"]})"},
      {"ws/e", R"({})"},
  });
  struct Case {
    const char* itsPath;  // below the workspace directory
    bool itsIgnored;
  };
  const Case kCases[] = {
      {"top.txt", false},
      {"a.html", true},
      {"x.bak", true},
      {"p/x.bak", true},
      {"p/index.html", false},
      // The include is anchored at p: it names p/index.html alone.
      {"p/sub/index.html", true},
      {"p/other.html", true},
      {"q+r/Debug/x.o", true},
      {"q+r/Debug/sub/y", true},
      {"q+r/Debug", false},
      {"qqr/Debug/x.o", false},
      {"d.(x)/a.txt", true},
      // The entry itself is a pattern: its '.' matches any character.
      {"d.(x)/aXtxt", true},
      {"d.(x)/b.txt", false},
      {"[x]{2}/y", true},
      {"[x]{2}/z", false},
      {"inc/x.html", false},
      {"inc/deep/y", false},
      {"e/x.html", true},
      {"e/x.txt", false},
  };
  const std::string aWorkSpace = path("root/ws/");
  for (const Case& aCase : kCases) {
    EXPECT_EQ(itsRules.isIgnored(zqtc::string((aWorkSpace + aCase.itsPath).c_str())),
              aCase.itsIgnored)
        << aCase.itsPath;
  }
  // Asked in another order, with other rules: the same answers.
  Ignore aFresh;
  for (std::size_t i = std::size(kCases); i > 0; --i) {
    EXPECT_EQ(aFresh.isIgnored(zqtc::string((aWorkSpace + kCases[i - 1].itsPath).c_str())),
              kCases[i - 1].itsIgnored)
        << kCases[i - 1].itsPath;
  }
  // A path without a directory above it is never ignored.
  EXPECT_FALSE(itsRules.isIgnored(zqtc::string("/a.html")));
}

// Each expression tried is shown (in byte order of the entries), the first
// time a path is asked about; the answer is then cached.
TEST_F(IgnoreRulesTest, DebugOutputAndCachedAnswers) {
  makeTree({{"ws", R"({"exclude":["b.*", "a.*"], "include":["ax"]})"}});
  setParameterFlag(parameters::debugKelpignore());
  const zqtc::string aPath((path("root/ws/ax")).c_str());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(itsRules.isIgnored(aPath));
  EXPECT_FALSE(itsRules.isIgnored(aPath));
  zqtc::cout().flush();
  // (The scratch directory's name holds no pattern character.)
  const std::string aPrefix = path("root/ws");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nExclude regular expression : " + aPrefix +
                "/a.*\nPath                       : " + aPrefix +
                "/ax\nMatch                      : yes\n"
                "\nInclude regular expression : " +
                aPrefix +
                "/ax\n"
                "Path                       : " +
                aPrefix + "/ax\nMatch                      : yes\n");
}

TEST_F(IgnoreRulesTest, RuleFilesThatCannotBeRead) {
  makeTree({{"ws/empty", ""},
            {"ws/list", "[\"x\"]"},
            {"ws/notlist", R"({"exclude":"x"})"},
            {"ws/notstring", R"({"include":[1]})"}});
  const auto failure = [this](const char* thePath) {
    return failureOf([&] { itsRules.isIgnored(zqtc::string(path(thePath).c_str())); });
  };
  EXPECT_EQ(failure("root/ws/empty/f"),
            "Could not parse \".kelpignore\" file \"empty/.kelpignore\":\n");
  EXPECT_EQ(failure("root/ws/list/f"),
            "Could not parse \".kelpignore\" file \"list/.kelpignore\":\n[\"x\"]");
  EXPECT_EQ(failure("root/ws/notlist/f"),
            "The type of \"exclude\" is not a list in: \"{\"exclude\":\"x\"}\"");
  EXPECT_EQ(failure("root/ws/notstring/f"), "The type is wrong");
  // Nothing is cached for a failed path: it fails again.
  EXPECT_EQ(failure("root/ws/list/f"),
            "Could not parse \".kelpignore\" file \"list/.kelpignore\":\n[\"x\"]");
}

TEST_F(IgnoreRulesTest, WithoutAWorkSpace) {
  EXPECT_EQ(failureOf([this] { itsRules.isIgnored(zpath("ws/a/b")); }),
            "RCP nullpointer exception");
}

}  // namespace
