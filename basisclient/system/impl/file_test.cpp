#include "basisclient/system/file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing_support/temporary_directory.h"

namespace System {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ + "/file";
    std::FILE* f = std::fopen(file_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::uint32_t modeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  testing_support::TemporaryDirectory scratch_{"basis_file_test"};
  const std::string& dir_ = scratch_.path();
  std::string file_;
};

TEST_F(FileTest, ExistsForFilesOnly) {
  EXPECT_TRUE(fileExists(file_.c_str()));
  EXPECT_FALSE(fileExists(dir_.c_str()));
  EXPECT_FALSE(fileExists((dir_ + "/missing").c_str()));
}

TEST_F(FileTest, PermissionsAreSetAsGiven) {
  for (const std::uint32_t mode : {0600u, 0644u, 0400u, 0700u}) {
    EXPECT_EQ(setFilePermissions(file_.c_str(), mode), 0) << std::oct << mode;
    EXPECT_EQ(modeOf(file_), mode) << std::oct << mode;
  }
  // Only permission bits: set-id and sticky bits are never set this way.
  EXPECT_EQ(setFilePermissions(file_.c_str(), 04755), 0);
  EXPECT_EQ(modeOf(file_), 0755u);
}

// A missing file has nothing to protect; any other failure is reported.
TEST_F(FileTest, FailuresAreReported) {
  EXPECT_EQ(setFilePermissions((dir_ + "/missing").c_str(), 0600), 0);
  EXPECT_EQ(setFilePermissions((file_ + "/below_a_file").c_str(), 0600), ENOTDIR);
  // Files of the process file system refuse new modes, even to root.
  EXPECT_NE(setFilePermissions("/proc/self/status", 0600), 0);
}

}  // namespace
}  // namespace System
