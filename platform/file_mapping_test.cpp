#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

class FileMapping : public ::testing::Test {
 protected:
  // A file of `size` bytes 'a', 'b', ... in the test directory.
  std::string file(const char* name, std::size_t size) {
    const std::string path = directory_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    for (std::size_t i = 0; i < size; ++i) std::fputc('a' + static_cast<int>(i % 26), f);
    std::fclose(f);
    return path;
  }
  static std::uint64_t sizeOf(const std::string& path) {
    struct stat info;
    stat(path.c_str(), &info);
    return static_cast<std::uint64_t>(info.st_size);
  }

  testing_support::TemporaryDirectory scratch_{"file_mapping_test"};
  const std::string& directory_ = scratch_.path();
};

TEST_F(FileMapping, ReadWriteRangePastTheEndGrowsTheFileOtherAccessRefusesIt) {
  const std::string path = file("short", 100);
  file_descriptor fd;
  ASSERT_EQ(open_file_for_mapping(path.c_str(), mapping_access::read, &fd), 0);
  EXPECT_EQ(prepare_mapping(fd, mapping_access::read, 101), EINVAL);
  EXPECT_EQ(prepare_mapping(fd, mapping_access::copy_on_write, 101), EINVAL);
  EXPECT_EQ(prepare_mapping(fd, mapping_access::read, 100), 0);
  EXPECT_EQ(prepare_mapping(fd, mapping_access::read, 0), EINVAL);
  fd.close();
  EXPECT_EQ(sizeOf(path), 100u);

  ASSERT_EQ(open_file_for_mapping(path.c_str(), mapping_access::read_write, &fd), 0);
  EXPECT_EQ(prepare_mapping(fd, mapping_access::read_write, 5000), 0);
  fd.close();
  EXPECT_EQ(sizeOf(path), 5000u);
}

TEST_F(FileMapping, OnlyRegularFilesAreOpened) {
  file_descriptor fd;
  EXPECT_EQ(open_file_for_mapping(directory_.c_str(), mapping_access::read, &fd), EISDIR);
  const std::string fifo = directory_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Refused at once: no writer is waited for.
  EXPECT_EQ(open_file_for_mapping(fifo.c_str(), mapping_access::read, &fd), EINVAL);
  EXPECT_EQ(open_file_for_mapping((directory_ + "/none").c_str(), mapping_access::read, &fd),
            ENOENT);
}

TEST_F(FileMapping, SharedViewsReachTheFileCopiesDoNot) {
  const std::string path = file("data", 2 * page_size());
  file_descriptor fd;
  ASSERT_EQ(open_file_for_mapping(path.c_str(), mapping_access::read_write, &fd), 0);
  void* shared = nullptr;
  void* copy = nullptr;
  ASSERT_EQ(map_view(fd, mapping_access::read_write, false, page_size(), 10, &shared), 0);
  ASSERT_EQ(map_view(fd, mapping_access::copy_on_write, false, 0, 10, &copy), 0);
  fd.close();
  // Page 2 starts with the byte at offset 4096: 4096 % 26 = 14, 'o'.
  EXPECT_EQ(static_cast<char*>(shared)[0], static_cast<char>('a' + page_size() % 26));
  static_cast<char*>(shared)[0] = 'S';
  static_cast<char*>(copy)[0] = 'C';
  EXPECT_EQ(unmap_view(shared, 10), 0);
  EXPECT_EQ(unmap_view(copy, 10), 0);

  FILE* f = std::fopen(path.c_str(), "rb");
  std::string content(2 * page_size(), '\0');
  ASSERT_EQ(std::fread(content.data(), 1, content.size(), f), content.size());
  std::fclose(f);
  EXPECT_EQ(content[0], 'a');
  EXPECT_EQ(content[page_size()], 'S');
}

TEST_F(FileMapping, UnalignedOffsetsAndEmptyViewsFail) {
  const std::string path = file("data", 100);
  file_descriptor fd;
  ASSERT_EQ(open_file_for_mapping(path.c_str(), mapping_access::read, &fd), 0);
  void* view = nullptr;
  EXPECT_EQ(map_view(fd, mapping_access::read, false, 100, 10, &view), EINVAL);
  EXPECT_EQ(map_view(fd, mapping_access::read, false, 0, 0, &view), EINVAL);
  fd.close();
}

}  // namespace
}  // namespace platform
