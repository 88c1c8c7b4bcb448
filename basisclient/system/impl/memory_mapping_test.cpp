#include "basisclient/system/memory_mapping.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "basisclient/basis_errors.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"
#include "testing_support/temporary_directory.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace System {
namespace {

using Mapping = zqtc::smartptr_handle<MemoryMapping>;

class MemoryMappingTest : public ::testing::Test {
 protected:
  // A file of `size` bytes whose byte i is i % 251.
  std::string file(const char* name, std::size_t size) {
    const std::string path = directory_ + "/" + name;
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i % 251);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (size > 0) std::fwrite(bytes.data(), 1, size, f);
    std::fclose(f);
    return path;
  }
  static std::vector<unsigned char> contents(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
  }
  static bool isMapped(void* base) {
    unsigned char residency = 0;
    return mincore(base, 1, &residency) == 0;
  }

  zqtc::allocator& allocator_ = zqtc::allocator::get_default();
  testing_support::TemporaryDirectory scratch_{"memory_mapping_test"};
  const std::string& directory_ = scratch_.path();
};

// The exception of a failed open, or a failure of the test.
zqtc::exception openFailure(const std::string& path, std::uint64_t length, std::uint64_t offset,
                            std::uint32_t flags) {
  Mapping mapping;
  try {
    MemoryMapping::open(mapping, zqtc::allocator::get_default(), path.c_str(), length, offset,
                        flags);
  } catch (const zqtc::exception& e) {
    EXPECT_FALSE(mapping);
    return e;
  }
  ADD_FAILURE() << "opened " << path;
  return zqtc::exception(zqtc::impl::empty_exception);
}

TEST_F(MemoryMappingTest, WholeFileForReadingAndWriting) {
  const std::string path = file("shared.shm", 26656);
  Mapping mapping;
  MemoryMapping::open(mapping, allocator_, path.c_str(), 26656, 0, MemoryMapping::kReadWrite);
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->data(), mapping->viewBase());
  EXPECT_EQ(mapping->offsetInPage(), 0u);
  EXPECT_EQ(mapping->length(), 26656u);
  EXPECT_EQ(mapping->flags(), MemoryMapping::kReadWrite);
  auto* bytes = static_cast<unsigned char*>(mapping->data());
  EXPECT_EQ(bytes[26655], 26655 % 251);
  bytes[4] = 0xEE;
  void* base = mapping->viewBase();
  mapping.reset();
  EXPECT_FALSE(isMapped(base));
  EXPECT_EQ(contents(path)[4], 0xEE);
}

TEST_F(MemoryMappingTest, UnalignedOffsetMapsFromThePageBoundary) {
  const std::string path = file("data", 10000);
  Mapping mapping;
  MemoryMapping::open(mapping, allocator_, path.c_str(), 100, 5000, 0);
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(mapping->offsetInPage(), 5000 % page);
  if (page == 4096) {
    EXPECT_EQ(mapping->offsetInPage(), 904u);
  }
  EXPECT_EQ(mapping->length(), 100u);
  const auto* bytes = static_cast<const unsigned char*>(mapping->data());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(bytes[i], (5000 + i) % 251) << i;
}

TEST_F(MemoryMappingTest, LengthToTheEndOfTheFile) {
  const std::string path = file("data", 10000);
  Mapping mapping;
  MemoryMapping::open(mapping, allocator_, path.c_str(), MemoryMapping::kToEndOfFile, 0, 0);
  EXPECT_EQ(mapping->length(), 10000u);
  MemoryMapping::open(mapping, allocator_, path.c_str(), MemoryMapping::kToEndOfFile, 6000, 0);
  EXPECT_EQ(mapping->length(), 4000u);
  EXPECT_EQ(static_cast<const unsigned char*>(mapping->data())[0], 6000 % 251);
}

TEST_F(MemoryMappingTest, CopyOnWriteKeepsTheFileAsItWas) {
  const std::string path = file("data", 100);
  Mapping mapping;
  MemoryMapping::open(mapping, allocator_, path.c_str(), 100, 0, MemoryMapping::kCopyOnWrite);
  static_cast<unsigned char*>(mapping->data())[0] = 0x77;
  mapping.reset();
  EXPECT_EQ(contents(path)[0], 0);
}

TEST_F(MemoryMappingTest, ReadWriteRangePastTheEndGrowsTheFile) {
  const std::string path = file("short", 10);
  Mapping mapping;
  MemoryMapping::open(mapping, allocator_, path.c_str(), 26656, 0, MemoryMapping::kReadWrite);
  static_cast<unsigned char*>(mapping->data())[26655] = 1;
  mapping.reset();
  const std::vector<unsigned char> bytes = contents(path);
  ASSERT_EQ(bytes.size(), 26656u);
  EXPECT_EQ(bytes[9], 9);
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[26655], 1);
}

TEST_F(MemoryMappingTest, CopiesShareOneMappingTheLastReleaseUnmaps) {
  zqtc::testing::counting_allocator counting;
  const std::string path = file("data", 100);
  Mapping mapping;
  MemoryMapping::open(mapping, counting, path.c_str(), 100, 0, 0);
  EXPECT_EQ(counting.live_blocks(), 1);
  void* base = mapping->viewBase();
  Mapping copy = mapping;
  mapping.reset();
  EXPECT_TRUE(isMapped(base));
  copy.reset();
  EXPECT_FALSE(isMapped(base));
  EXPECT_EQ(counting.live_blocks(), 0);
}

TEST_F(MemoryMappingTest, NoMemoryForTheObjectLeavesNothingMapped) {
  zqtc::testing::counting_allocator counting;
  const std::string path = file("data", 100);
  counting.fail_after(0);
  Mapping mapping;
  EXPECT_THROW(MemoryMapping::open(mapping, counting, path.c_str(), 100, 0, 0), zqtc::bad_alloc);
  EXPECT_FALSE(mapping);
  EXPECT_EQ(counting.live_blocks(), 0);
}

TEST_F(MemoryMappingTest, MissingFile) {
  const std::string path = directory_ + "/missing";
  const zqtc::exception e = openFailure(path, 100, 0, 0);
  EXPECT_TRUE(e.is(Basis::ERR_SYS_MEMORYMAP_OPEN_ERR()));
  EXPECT_STREQ(e.parameter_value("name"), path.c_str());
  EXPECT_STREQ(e.parameter_value("sysrc"), "2");
  EXPECT_EQ(zqtc::testing::rendered(e),
            "Error open memory mapping " + path + ", rc=2: " + std::strerror(ENOENT));
}

// Ranges that do not lie in the file fail: nothing is mapped that could
// fault when touched.
TEST_F(MemoryMappingTest, RangesOutsideTheFileFail) {
  const std::string empty = file("empty", 0);
  const std::string data = file("data", 100);
  struct Case {
    const std::string* path;
    std::uint64_t length;
    std::uint64_t offset;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {&empty, MemoryMapping::kToEndOfFile, 0, 0},
      {&empty, MemoryMapping::kToEndOfFile, 0, MemoryMapping::kReadWrite},
      {&data, MemoryMapping::kToEndOfFile, 101, 0},
      {&data, MemoryMapping::kToEndOfFile, 100, 0},
      {&data, 101, 0, 0},
      {&data, 1, 100, MemoryMapping::kCopyOnWrite},
      {&data, 0, 0, 0},
      {&data, ~std::uint64_t{0} - 1, 2, MemoryMapping::kReadWrite},
  };
  for (const Case& c : cases) {
    const zqtc::exception e = openFailure(*c.path, c.length, c.offset, c.flags);
    EXPECT_TRUE(e.is(Basis::ERR_SYS_MEMORYMAP_OPEN_ERR())) << c.length << " " << c.offset;
    EXPECT_STRNE(e.parameter_value("sysrc"), "0");
  }
  EXPECT_EQ(contents(data).size(), 100u);
  EXPECT_EQ(contents(empty).size(), 0u);
}

TEST_F(MemoryMappingTest, DirectoriesFail) {
  const zqtc::exception e = openFailure(directory_, 1, 0, 0);
  EXPECT_TRUE(e.is(Basis::ERR_SYS_MEMORYMAP_OPEN_ERR()));
  EXPECT_STREQ(e.parameter_value("sysrc"), std::to_string(EISDIR).c_str());
}

// In a child process that gives up root rights first: a file the user may
// not write cannot be mapped for writing.
TEST_F(MemoryMappingTest, FileWithoutPermissionFails) {
  const std::string path = file("private", 100);
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    Mapping mapping;
    try {
      MemoryMapping::open(mapping, zqtc::allocator::get_default(), path.c_str(), 100, 0,
                          MemoryMapping::kReadWrite);
    } catch (const zqtc::exception& e) {
      const bool denied =
          e.is(Basis::ERR_SYS_MEMORYMAP_OPEN_ERR()) &&
          std::strcmp(e.parameter_value("sysrc"), std::to_string(EACCES).c_str()) == 0;
      _exit(denied ? 0 : 1);
    }
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace System
