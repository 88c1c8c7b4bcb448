// The heap scan against memory whose content the test sets: a needle in a
// small heap block, in an anonymous mapping (once inside the scanner's
// first 1 MiB reading window, once across its end), and none after a
// wipe; the literal in read-only data is never counted.
#include "testing_support/heap_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testing_support {
namespace {

TEST(HeapScan, FindsEachCopyAcrossReadingWindowsAndNoneOnceWiped) {
  const char* const needle = "Zk4-heap-scan-needle-91f3";  // read-only data
  const std::size_t n = std::strlen(needle);
  ASSERT_TRUE(findInHeap(needle).empty());

  // 2 MiB of their own between two inaccessible pages, so that the
  // mapping starts where the test knows.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t body = 2u << 20;
  void* mapped =
      mmap(nullptr, body + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  char* region = static_cast<char*>(mapped);
  ASSERT_EQ(mprotect(region, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(region + page + body, page, PROT_NONE), 0);
  char* inside = region + page + 100;
  char* across = region + page + (1u << 20) - 10;
  std::memcpy(inside, needle, n);
  std::memcpy(across, needle, n);
  auto* block = static_cast<char*>(std::malloc(64));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, needle, n);

  std::vector<std::uintptr_t> expected = {reinterpret_cast<std::uintptr_t>(inside),
                                          reinterpret_cast<std::uintptr_t>(across),
                                          reinterpret_cast<std::uintptr_t>(block)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(findInHeap(needle), expected);

  std::memset(block, 0, 64);
  std::memset(region + page, 0, body);
  EXPECT_TRUE(findInHeap(needle).empty());
  std::free(block);
  munmap(mapped, body + 2 * page);
}

}  // namespace
}  // namespace testing_support
