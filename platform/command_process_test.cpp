// Programs started with an argument vector: every argument arrives as it
// was given, shell syntax included, and no shell runs.
#include "platform/command_process.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

using testing_support::TemporaryDirectory;
using testing_support::readWholeFile;

TEST(CommandProcessTest, ArgumentsArriveAsGiven) {
  TemporaryDirectory directory;
  const std::string out = directory.file("args");
  const std::string marker = directory.file("marker");
  // Each argument on a line of its own, written by the program itself.
  const std::string script = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + out;
  const std::string tricky = "x\"; touch " + marker + "; echo \"$(id)|`id`";
  const char* const arguments[] = {"sh",  "-c", script.c_str(), "sh", tricky.c_str(),
                                   "a b", "",   nullptr};
  int status = -1;
  ASSERT_EQ(run_command(arguments, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readWholeFile(out), tricky + "\na b\n\n");
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "an argument ran as a command";
}

TEST(CommandProcessTest, ExitStatusAndMissingPrograms) {
  const char* const failing[] = {"sh", "-c", "exit 3", nullptr};
  int status = -1;
  ASSERT_EQ(run_command(failing, &status), 0);
  EXPECT_EQ(status, 3);
  const char* const killed[] = {"sh", "-c", "kill -9 $$", nullptr};
  ASSERT_EQ(run_command(killed, &status), 0);
  EXPECT_EQ(status, 128 + 9);
  const char* const missing[] = {"no-such-program-of-kelp", nullptr};
  EXPECT_EQ(run_command(missing, &status), ENOENT);
  const char* const empty[] = {nullptr};
  EXPECT_EQ(run_command(empty, &status), EINVAL);
}

}  // namespace
}  // namespace platform
