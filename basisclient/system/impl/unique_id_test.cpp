#include "basisclient/system/unique_id.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "basisclient/system/clock.h"
#include "platform/network_node.h"

namespace System {
namespace {

// Raw CRC-32C update, bit by bit, as the reference for the table and
// instruction paths.
std::uint32_t crc32cBitwise(std::uint32_t crc, std::uint32_t word) {
  for (int i = 0; i < 32; ++i) {
    const bool bit = ((crc ^ (word >> i)) & 1u) != 0;
    crc = (crc >> 1) ^ (bit ? 0x82F63B78u : 0u);
  }
  return crc;
}

TEST(UniqueId, HighWordLayout) {
  const std::uint8_t node[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  const std::uint64_t millis = 0x0000'0123'4567'89ABull;
  const std::uint64_t high = impl::uniqueIdHighWord(node, 4242, millis);
  EXPECT_EQ(high >> 32, crc32cBitwise(4242, 0x55443322u));
  EXPECT_EQ((high >> 24) & 0xFF, 0x11u);
  EXPECT_EQ((high >> 16) & 0xFF, 0x66u);
  EXPECT_EQ(high & 0xFFFF, millis >> 36);

  const std::uint64_t fixed = impl::uniqueIdHighWord(impl::kFixedNode, 1, 0);
  EXPECT_EQ(fixed, std::uint64_t{crc32cBitwise(1, 0x5FFF05A1u)} << 32 | 0x00'80'0000u);
}

TEST(UniqueId, ConsecutiveIdsShareTheHighWordAndCountUp) {
  std::uint64_t low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  const std::uint64_t before = currentTimeMillis();
  const bool found = newUniqueId(low1, high1);
  EXPECT_EQ(newUniqueId(low2, high2), found);
  EXPECT_EQ(high1, high2);
  EXPECT_EQ(low2, low1 + 1);
  // The low word starts at the set-up time shifted left by 28, which keeps
  // its low 36 bits; the high word's low bits hold the rest. Together they
  // give a time not after now and not long before (the counter has not run
  // far).
  const std::uint64_t setUp = (high1 & 0xFFFF) << 36 | low1 >> 28;
  EXPECT_LE(setUp, currentTimeMillis());
  EXPECT_GE(setUp + 600000, before);
  // The high word comes from this machine's node (or the fixed one) and
  // this process.
  std::uint8_t node[6];
  bool nodeFound = false;
  ASSERT_EQ(platform::first_hardware_address(node, nodeFound), 0);
  EXPECT_EQ(found, nodeFound);
  const std::uint8_t* n = nodeFound ? node : impl::kFixedNode;
  const std::uint32_t middle = std::uint32_t{n[1]} | std::uint32_t{n[2]} << 8 |
                               std::uint32_t{n[3]} << 16 | std::uint32_t{n[4]} << 24;
  const std::uint64_t expected =
      std::uint64_t{crc32cBitwise(static_cast<std::uint32_t>(getpid()), middle)} << 32 |
      std::uint64_t{n[0]} << 24 | std::uint64_t{n[5]} << 16 | setUp >> 36;
  EXPECT_EQ(high1, expected);
}

TEST(UniqueId, NoTwoThreadsDrawTheSameId) {
  constexpr int kThreads = 8;
  constexpr int kIds = 20000;
  std::mutex m;
  std::set<std::pair<std::uint64_t, std::uint64_t>> ids;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<std::pair<std::uint64_t, std::uint64_t>> mine(kIds);
      for (auto& id : mine) newUniqueId(id.first, id.second);
      const std::lock_guard<std::mutex> guard(m);
      ids.insert(mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(ids.size(), std::size_t{kThreads} * kIds);
}

}  // namespace
}  // namespace System
