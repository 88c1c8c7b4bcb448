// The system call table: replaced entries are used by the file functions
// until the previous ones are put back.
#include "platform/system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/testing/scoped_system_call.h"
#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

using testing_support::TemporaryDirectory;
using testing_support::writeTestFile;

int failRename(const char*, const char*) noexcept {
  errno = EXDEV;
  return -1;
}

TEST(SystemCalls, AReplacedEntryIsUsedUntilThePreviousOneIsBack) {
  TemporaryDirectory dir;
  writeTestFile(dir.file("a"), "a");
  const auto kernel = system_calls().rename.system();
  EXPECT_EQ(system_calls().rename.in_use(), kernel);
  {
    const ScopedSystemCall failing(system_calls().rename, &failRename);
    EXPECT_EQ(rename_file(dir.file("a").c_str(), dir.file("b").c_str()), EXDEV);
    {
      // Nested: this one passes calls on to the kernel.
      const ScopedSystemCall passing(system_calls().rename, kernel);
      EXPECT_EQ(rename_file(dir.file("a").c_str(), dir.file("b").c_str()), 0);
    }
    EXPECT_EQ(system_calls().rename.in_use(), &failRename);
    EXPECT_EQ(rename_file(dir.file("b").c_str(), dir.file("a").c_str()), EXDEV);
  }
  EXPECT_EQ(system_calls().rename.in_use(), kernel);
  EXPECT_EQ(rename_file(dir.file("b").c_str(), dir.file("a").c_str()), 0);
  // Null puts the kernel's call back.
  system_calls().rename.install(&failRename);
  EXPECT_EQ(system_calls().rename.install(nullptr), &failRename);
  EXPECT_EQ(system_calls().rename.in_use(), kernel);
}

}  // namespace
}  // namespace platform
