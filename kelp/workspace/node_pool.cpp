// The chunks and the free blocks of a NodePool.
#include "kelp/workspace/node_pool.h"

#include <algorithm>
#include <functional>

#include "platform/heap.h"

namespace RepositoryAccess {

namespace {

// The first chunk's size; each next one is twice the last, up to the
// largest: few chunks for many nodes, little unused room for few.
constexpr std::size_t nodePoolFirstChunk = 16 * 1024;
constexpr std::size_t nodePoolLargestChunk = 1024 * 1024;
constexpr std::size_t nodePoolAlignment = 16;

}  // namespace

NodePool::~NodePool() {
  for (const Chunk& aChunk : itsChunks) {
    zqtc::allocator::deallocate(zqtc::allocator::get_default(), aChunk.itsStart);
  }
}

void* NodePool::allocate(std::size_t size, const void* caller) noexcept {
  if (itsBlockSize == 0) {
    itsBlockSize = (size + nodePoolAlignment - 1) / nodePoolAlignment * nodePoolAlignment;
  }
  if (size > itsBlockSize) return zqtc::allocator::get_default().allocate(size, caller);
  if (itsFree != nullptr) {
    FreeBlock* const aBlock = itsFree;
    itsFree = aBlock->itsNext;
    return aBlock;
  }
  if (static_cast<std::size_t>(itsEnd - itsNext) < itsBlockSize) {
    std::size_t aSize =
        itsChunks.empty()
            ? nodePoolFirstChunk
            : static_cast<std::size_t>(itsChunks.back().itsEnd - itsChunks.back().itsStart) * 2;
    if (aSize > nodePoolLargestChunk) aSize = nodePoolLargestChunk;
    if (aSize < itsBlockSize) aSize = itsBlockSize;
    // The entry first, so that a chunk is never left without one.
    if (itsChunks.size() == itsChunks.capacity()) {
      try {
        itsChunks.reserve(itsChunks.empty() ? 8 : itsChunks.size() * 2);
      } catch (...) {
        return nullptr;
      }
    }
    auto* const aChunk = static_cast<char*>(zqtc::allocator::get_default().allocate(aSize, caller));
    if (aChunk == nullptr) return nullptr;
    // Its blocks go one after another until it is full: its pages at once.
    platform::prepare_for_writing(aChunk, aSize);
    // In address order, for isPoolBlock's search.
    auto aPlace = itsChunks.begin();
    while (aPlace != itsChunks.end() && std::less<const char*>()(aPlace->itsStart, aChunk))
      ++aPlace;
    itsChunks.insert(aPlace, Chunk{aChunk, aChunk + aSize});
    itsNext = aChunk;
    itsEnd = aChunk + aSize;
  }
  void* const aBlock = itsNext;
  itsNext += itsBlockSize;
  return aBlock;
}

void* NodePool::allocate_aligned(std::size_t size, std::size_t alignment) noexcept {
  if (alignment > nodePoolAlignment) return nullptr;
  return allocate(size, nullptr);
}

bool NodePool::isPoolBlock(const void* theBlock) const noexcept {
  const char* const aBlock = static_cast<const char*>(theBlock);
  // The last chunk that starts at or before the block.
  const auto aPast =
      std::upper_bound(itsChunks.begin(), itsChunks.end(), aBlock,
                       [](const char* theAddress, const Chunk& theChunk) {
                         return std::less<const char*>()(theAddress, theChunk.itsStart);
                       });
  return aPast != itsChunks.begin() && std::less<const char*>()(aBlock, (aPast - 1)->itsEnd);
}

void NodePool::deallocate(void* block, const void* caller) noexcept {
  if (block == nullptr) return;
  if (!isPoolBlock(block)) {
    zqtc::allocator::get_default().deallocate(block, caller);
    return;
  }
  auto* const aFree = static_cast<FreeBlock*>(block);
  aFree->itsNext = itsFree;
  itsFree = aFree;
}

void* NodePool::reallocate(void* block, std::size_t size, const void* caller) noexcept {
  if (block == nullptr) return allocate(size, caller);
  if (size == 0) {
    deallocate(block, caller);
    return nullptr;
  }
  if (isPoolBlock(block)) return nullptr;
  return zqtc::allocator::get_default().reallocate(block, size, caller);
}

}  // namespace RepositoryAccess
