#include "platform/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "file-access-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string file(const char* name) const { return (dir_ / name).string(); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

TEST_F(FileAccessTest, WholeFilesAreWrittenTruncatedOrAppended) {
  const std::string path = file("whole.txt");
  bool opened = false;
  EXPECT_EQ(write_whole_file(path.c_str(), "first", 5, false, &opened), 0);
  EXPECT_TRUE(opened);
  EXPECT_EQ(write_whole_file(path.c_str(), "+more", 5, true, &opened), 0);
  EXPECT_EQ(read(path), "first+more");
  EXPECT_EQ(write_whole_file(path.c_str(), "new", 3, false, &opened), 0);
  EXPECT_EQ(read(path), "new");
  EXPECT_EQ(write_whole_file(file("missing/x").c_str(), "x", 1, false, &opened), ENOENT);
  EXPECT_FALSE(opened);
}

TEST_F(FileAccessTest, NewPrivateFilesAreOwnerOnlyAndNeverReplaceAnything) {
  const std::string path = file("new.txt");
  ASSERT_EQ(create_new_private_file(path.c_str()), 0);
  struct stat info;
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(create_new_private_file(path.c_str()), EEXIST);
  const std::string link = file("link");
  ASSERT_EQ(symlink(file("target").c_str(), link.c_str()), 0);
  EXPECT_EQ(create_new_private_file(link.c_str()), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(file("target")));
}

}  // namespace
}  // namespace platform
