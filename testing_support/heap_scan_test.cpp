// The heap scan against memory whose content the test sets: a needle in a
// small heap block, in an anonymous mapping (once inside the scanner's
// first 1 MiB reading window, once across its end), and none after a
// wipe; the literal in read-only data is never counted. A secret in a
// block freed without a wipe is found, whatever the allocator wrote over
// the block's first bytes, and none in a block wiped before it was freed.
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

TEST(HeapScan, FindsASecretInABlockFreedUnwipedAndNoneInOneWipedFirst) {
  const char* const secret = "Zk4-freed-secret-block-7c2e90";  // read-only data
  const std::size_t n = std::strlen(secret);
  ASSERT_TRUE(findSecretInHeap(secret).empty());
  // 200 bytes: a size none of the scanner's own allocations takes, so that
  // the freed block is not handed out again while the scan runs.
  auto* kept = static_cast<char*>(std::malloc(200));
  ASSERT_NE(kept, nullptr);
  std::memcpy(kept, secret, n);
  ASSERT_EQ(findSecretInHeap(secret).size(), 1u);
  std::free(kept);
  EXPECT_EQ(findSecretInHeap(secret).size(), 1u) << "the block freed without a wipe";

  const char* const other = "Zk4-wiped-secret-block-41ad07";
  auto* wiped = static_cast<char*>(std::malloc(200));
  ASSERT_NE(wiped, nullptr);
  std::memcpy(wiped, other, n);
  ASSERT_EQ(findSecretInHeap(other).size(), 1u);
  volatile char* wipe = wiped;
  for (std::size_t i = 0; i < n; ++i) wipe[i] = 0;
  std::free(wiped);
  EXPECT_TRUE(findSecretInHeap(other).empty()) << "the block wiped before it was freed";
}

}  // namespace
}  // namespace testing_support
