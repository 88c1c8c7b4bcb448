// The node pool: blocks of its one size carved from its chunks and taken
// again once freed, other sizes from the default allocator, and a map of
// records copied off the pool outliving it.
#include "kelp/workspace/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kelp/workspace/workspace_files.h"

namespace {

using RepositoryAccess::NodePool;

TEST(NodePoolTest, BlocksOfItsSizeAreItsOwnAndTakenAgainOnceFreed) {
  NodePool aPool;
  std::vector<void*> aBlocks;
  // More than a chunk holds, so that several are made.
  for (int i = 0; i < 20000; ++i) {
    void* const aBlock = zqtc::allocator::allocate(aPool, 72);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(aBlock) % 16, 0u) << i;
    std::memset(aBlock, i & 0xff, 72);
    aBlocks.push_back(aBlock);
  }
  EXPECT_EQ(std::set<void*>(aBlocks.begin(), aBlocks.end()).size(), aBlocks.size());
  // Smaller blocks are of its size; larger ones are not its own.
  void* const aSmall = zqtc::allocator::allocate(aPool, 8);
  void* const aLarge = zqtc::allocator::allocate(aPool, 4096);
  std::memset(aLarge, 1, 4096);
  const std::set<void*> aFreed(aBlocks.begin(), aBlocks.begin() + 500);
  for (void* aBlock : aFreed) zqtc::allocator::deallocate(aPool, aBlock);
  for (std::size_t i = 0; i < aFreed.size(); ++i) {
    EXPECT_EQ(aFreed.count(zqtc::allocator::allocate(aPool, 72)), 1u) << i;
  }
  zqtc::allocator::deallocate(aPool, aLarge);
  zqtc::allocator::deallocate(aPool, aSmall);
  EXPECT_EQ(aPool.reallocate(aBlocks.back(), 200, nullptr), nullptr);
}

TEST(NodePoolTest, ACopyOfTheRecordsOutlivesThePool) {
  using RepositoryAccess::FileStatus;
  using RepositoryAccess::FileStatusMap;
  const auto aLong = [](int i) {
    return zqtc::string(("/ws/" + std::string(50, 'f') + std::to_string(i)).c_str());
  };
  auto aPool = std::make_unique<NodePool>();
  auto aRecords = std::make_unique<FileStatusMap>(*aPool);
  for (int i = 0; i < 3000; ++i) {
    aRecords->insert(FileStatusMap::value_type(
        aLong(i), FileStatus{RepositoryAccess::RecordText(aLong(-i)),
                             RepositoryAccess::RecordText(zqtc::string("t")), i}));
  }
  for (int i = 0; i < 3000; i += 2) aRecords->erase(aLong(i));
  for (int i = 0; i < 3000; i += 2) {
    aRecords->insert(FileStatusMap::value_type(
        aLong(i), FileStatus{RepositoryAccess::RecordText(aLong(-i)),
                             RepositoryAccess::RecordText(zqtc::string("u")), i}));
  }
  const FileStatusMap aCopy = *aRecords;
  EXPECT_EQ(&aCopy.get_allocator(), &zqtc::allocator::get_default());
  aRecords.reset();
  aPool.reset();
  ASSERT_EQ(aCopy.size(), 3000u);
  for (int i = 0; i < 3000; ++i) {
    const auto aRecord = aCopy.find(aLong(i));
    ASSERT_NE(aRecord, aCopy.end()) << i;
    EXPECT_EQ(aRecord->second.itsSha1Value, aLong(-i));
    EXPECT_EQ(aRecord->second.itsTimeStamp, i % 2 == 0 ? "u" : "t");
  }
}

}  // namespace
