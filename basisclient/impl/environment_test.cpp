#include "basisclient/environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Basis {
namespace {

using testing::ScopedEnvironment;

TEST(Getenv, ValueOrFallback) {
  const ScopedEnvironment set("CALDER_BASIS_TEST_VAR", "value");
  const ScopedEnvironment empty("CALDER_BASIS_TEST_EMPTY", "");
  const ScopedEnvironment unset("CALDER_BASIS_TEST_UNSET", nullptr);
  EXPECT_STREQ(getenv("CALDER_BASIS_TEST_VAR", "default"), "value");
  EXPECT_STREQ(getenv("CALDER_BASIS_TEST_EMPTY", "default"), "");
  EXPECT_STREQ(getenv("CALDER_BASIS_TEST_UNSET", "default"), "default");
  EXPECT_EQ(getenv("CALDER_BASIS_TEST_UNSET"), nullptr);
}

TEST(GlobalDirectory, FirstNonEmptyOfTheTwoVariables) {
  {
    const ScopedEnvironment a("DIR_GLOBAL", "/g1");
    const ScopedEnvironment b("TESSAN_DIR_GLOBAL", "/g2");
    EXPECT_STREQ(System::getGlobalDirectory(), "/g1");
  }
  {
    const ScopedEnvironment a("DIR_GLOBAL", "");
    const ScopedEnvironment b("TESSAN_DIR_GLOBAL", "/g2");
    EXPECT_STREQ(System::getGlobalDirectory(), "/g2");
  }
  {
    const ScopedEnvironment a("DIR_GLOBAL", nullptr);
    const ScopedEnvironment b("TESSAN_DIR_GLOBAL", nullptr);
    EXPECT_EQ(System::getGlobalDirectory(), nullptr);
  }
}

TEST(ExecutableName, FileNameWithoutExe) {
  struct case_t {
    const char* path;
    const char* expected;
  };
  const case_t cases[] = {
      {"/opt/app/APP.EXE", "APP"}, {"/opt/app/tool.exe", "tool"}, {"/opt/app/.exe", ".exe"},
      {"/opt/app/x.ExE", "x"},     {"/opt/app/kelp", "kelp"},     {"kelp.exe", "kelp"},
      {"/opt/app/", ""},
  };
  for (const case_t& c : cases) {
    char out[256];
    impl::executableFileName(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.path;
  }
  char small[4];
  impl::executableFileName("/bin/longname", small, sizeof small);
  EXPECT_STREQ(small, "lon");
}

TEST(ExecutableName, ThePathOfThisTestProgram) {
  char expected[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", expected, sizeof expected - 1);
  ASSERT_GT(n, 0);
  expected[n] = '\0';
  if (n > 255) GTEST_SKIP() << "the build directory's path is too long for the cache";
  EXPECT_STREQ(getExecutableName(false), expected);
  EXPECT_STREQ(getExecutableName(true), "basisclient_tests");
  EXPECT_EQ(getExecutableName(true), getExecutableName(true));  // kept
}

TEST(ProcessId, IsThisProcess) { EXPECT_EQ(System::getCurrentProcessId(), getpid()); }

}  // namespace
}  // namespace Basis
