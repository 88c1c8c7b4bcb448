#include "testing_support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testing_support/temporary_directory.h"

namespace testing_support {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

TEST(ChildProcess, OutputEnvironmentAndExitStatus) {
  struct Case {
    const char* script;
    std::vector<std::string> environment;
    const char* output;
    int exitCode;
  };
  const Case cases[] = {
      {"echo out; echo err >&2; exit 3", {}, "out\nerr\n", 3},
      {"echo \"$CHILD_PROCESS_TEST\"", {"CHILD_PROCESS_TEST=given"}, "given\n", 0},
      // An entry of the environment takes the place of the one inherited.
      {"echo \"$HOME\"", {"HOME=/nowhere"}, "/nowhere\n", 0},
  };
  for (const Case& c : cases) {
    TemporaryDirectory directory;
    ChildProcess child(shell(c.script), directory.file("output"), c.environment);
    ASSERT_GT(child.pid(), 0) << c.script;
    const std::optional<int> status = child.waitForExit(seconds(20));
    ASSERT_TRUE(status.has_value()) << c.script;
    EXPECT_TRUE(WIFEXITED(*status)) << c.script;
    EXPECT_EQ(WEXITSTATUS(*status), c.exitCode) << c.script;
    EXPECT_EQ(readWholeFile(directory.file("output")), c.output) << c.script;
    EXPECT_EQ(child.pid(), -1) << c.script;
  }
}

TEST(ChildProcess, AProgramThatCannotStartEndsWith127) {
  TemporaryDirectory directory;
  ChildProcess child({"/nonexistent/program"}, directory.file("output"));
  const std::optional<int> status = child.waitForExit(seconds(20));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 127);
}

TEST(ChildProcess, StopClosesStandardInputThenTerminatesThenKills) {
  struct Case {
    const char* script;
    int signal;  // the signal that ended it; 0: any end
  };
  const Case cases[] = {
      // Reads its standard input to its end: it ends as its input closes,
      // or by the SIGTERM that follows at once.
      {"cat >/dev/null", 0},
      {"sleep 60", SIGTERM},
      // Ignores SIGTERM: killed once the bound has passed.
      {"trap '' TERM; while :; do sleep 0.1; done", SIGKILL},
  };
  for (const Case& c : cases) {
    TemporaryDirectory directory;
    ChildProcess child(shell(c.script), directory.file("output"));
    ASSERT_GT(child.pid(), 0) << c.script;
    // Still running until stopped.
    EXPECT_FALSE(child.waitForExit(milliseconds(200)).has_value()) << c.script;
    const auto before = std::chrono::steady_clock::now();
    child.stop(seconds(1));
    EXPECT_LT(std::chrono::steady_clock::now() - before, seconds(20)) << c.script;
    EXPECT_EQ(child.pid(), -1) << c.script;
    EXPECT_FALSE(child.running()) << c.script;
    const std::optional<int> status = child.waitForExit(milliseconds(0));
    ASSERT_TRUE(status.has_value()) << c.script;
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(*status)) << c.script;
      EXPECT_EQ(WTERMSIG(*status), c.signal) << c.script;
    }
  }
}

}  // namespace
}  // namespace testing_support
