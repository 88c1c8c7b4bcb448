// Opening files to read them: only regular files, and a FIFO at the path
// does not hold the open; the status of a path and of a link itself.
#include "platform/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

using testing_support::TemporaryDirectory;
using testing_support::writeTestFile;

TEST(FileReadingTest, OnlyRegularFilesAreOpened) {
  TemporaryDirectory directory;
  writeTestFile(directory.file("file"), "12345");
  ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(directory.file("file").c_str(), directory.file("link").c_str()), 0);
  file_descriptor file;
  std::uint64_t size = 0;
  ASSERT_EQ(open_file_for_reading(directory.file("link").c_str(), &file, &size), 0);
  EXPECT_EQ(size, 5u);
  char area[8];
  std::size_t got = 0;
  EXPECT_EQ(read_some(file.get(), area, sizeof area, &got), 0);
  EXPECT_EQ(std::string(area, got), "12345");
  file_descriptor other;
  EXPECT_EQ(open_file_for_reading(directory.path().c_str(), &other, &size), EISDIR);
  EXPECT_EQ(open_file_for_reading(directory.file("fifo").c_str(), &other, &size), EINVAL);
  EXPECT_EQ(open_file_for_reading(directory.file("missing").c_str(), &other, &size), ENOENT);
  EXPECT_FALSE(other.is_open());
}

// Opened "here": a link as the last part is refused, one before it is
// followed; the other refusals are the same.
TEST(FileReadingTest, OnlyRegularFilesRightAtThePathAreOpenedHere) {
  TemporaryDirectory directory;
  ASSERT_EQ(mkdir(directory.file("dir").c_str(), 0700), 0);
  writeTestFile(directory.file("dir/file"), "12345");
  ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(directory.file("dir/file").c_str(), directory.file("link").c_str()), 0);
  ASSERT_EQ(symlink(directory.file("dir").c_str(), directory.file("linked").c_str()), 0);
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"dir/file", 0}, {"linked/file", 0}, {"link", ELOOP},
      {"dir", EISDIR}, {"fifo", EINVAL},   {"missing", ENOENT},
  };
  for (const auto& c : cases) {
    file_descriptor file;
    std::uint64_t size = 0;
    EXPECT_EQ(open_file_for_reading_here(directory.file(c.name).c_str(), &file, &size), c.error)
        << c.name;
    EXPECT_EQ(file.is_open(), c.error == 0) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(size, 5u) << c.name;
    }
  }
}

// A directory opened to look names up in: "here", a link as the last part
// is refused, whatever it leads to, while one before it is followed.
TEST(FileReadingTest, DirectoriesForLookupOpenedHereRefuseALinkAsTheLastPart) {
  TemporaryDirectory directory;
  ASSERT_EQ(mkdir(directory.file("dir").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(directory.file("dir/sub").c_str(), 0700), 0);
  writeTestFile(directory.file("dir/file"), "x");
  ASSERT_EQ(symlink(directory.file("dir").c_str(), directory.file("linked").c_str()), 0);
  ASSERT_EQ(symlink("missing", directory.file("dangling").c_str()), 0);
  const struct {
    const char* name;
    int followed;  // open_directory_for_lookup
    int here;      // open_directory_for_lookup_here
  } cases[] = {
      {"dir", 0, 0},
      {"linked/sub", 0, 0},
      {"linked", 0, ENOTDIR},
      {"dangling", ENOENT, ENOTDIR},
      {"dir/file", ENOTDIR, ENOTDIR},
      {"missing", ENOENT, ENOENT},
  };
  for (const auto& c : cases) {
    file_descriptor followed;
    file_descriptor here;
    EXPECT_EQ(open_directory_for_lookup(directory.file(c.name).c_str(), &followed), c.followed)
        << c.name;
    EXPECT_EQ(open_directory_for_lookup_here(directory.file(c.name).c_str(), &here), c.here)
        << c.name;
    EXPECT_EQ(here.is_open(), c.here == 0) << c.name;
  }
}

TEST(FileReadingTest, StatusOfAPathAndOfALink) {
  TemporaryDirectory directory;
  writeTestFile(directory.file("file"), "abc");
  ASSERT_EQ(symlink(directory.file("file").c_str(), directory.file("link").c_str()), 0);
  struct timespec times[2] = {{1591002303, 7000000}, {1591002303, 7999999}};
  ASSERT_EQ(utimensat(AT_FDCWD, directory.file("file").c_str(), times, 0), 0);
  file_status status{};
  ASSERT_EQ(read_file_status(directory.file("link").c_str(), true, &status), 0);
  EXPECT_EQ(status.kind, file_kind::regular);
  EXPECT_EQ(status.size, 3u);
  EXPECT_EQ(status.modified_seconds, 1591002303);
  EXPECT_EQ(status.modified_nanoseconds, 7999999u);
  ASSERT_EQ(read_file_status(directory.file("link").c_str(), false, &status), 0);
  EXPECT_EQ(status.kind, file_kind::symbolic_link);
  EXPECT_EQ(read_file_status(directory.file("missing").c_str(), true, &status), ENOENT);
}

}  // namespace
}  // namespace platform
