// NodePool: the allocator of one container's nodes that lives as long as
// the container's owner (the status file's records). Blocks of one size
// (the first asked for) are carved from a few large chunks, a freed one is
// taken again by the next request, and the chunks go back to the heap at
// once when the pool goes: no heap call a node. Blocks of other sizes come
// from the default allocator. A container on the pool must not outlive it,
// nor may anything it hands a block to; strings are not built on it.
// Reference counts are not kept: the owner destroys the pool. One thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zqt/base/allocator.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

class NodePool final : public zqtc::allocator {
 public:
  NodePool() = default;
  ~NodePool() override;

  void release() noexcept override {}
  void add_ref() noexcept override {}
  std::uint64_t add_refs(std::uint64_t) noexcept override { return 1; }
  zqtc::allocator_ref get_child(const char* name, const zqtc::allocator_options& options) override {
    return zqtc::allocator::get_default().get_child(name, options);
  }
  [[noreturn]] void fatal() noexcept override {
    zqtc::allocator::get_default().fatal();
    std::abort();  // not reached: fatal ends the process
  }
  const char* name() const noexcept override { return "KelpNodePool"; }
  zqtc::allocator_ref create_child(const char* name, std::size_t alignment) override {
    return zqtc::allocator::get_default().create_child(name, alignment);
  }
  zqtc::allocator_ref get_child(const char* name) override {
    return zqtc::allocator::get_default().get_child(name);
  }
  zqtc::allocator* parent() const noexcept override { return nullptr; }
  std::size_t block_size(const void*, std::size_t, const void*) const noexcept override {
    return 0;
  }
  std::size_t alignment() const noexcept override { return 0; }
  void* allocate(std::size_t size, const void* caller) noexcept override;
  // Only the default alignment is served.
  void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept override;
  void deallocate(void* block, const void* caller) noexcept override;
  zqtc::exception& describe_failure(zqtc::exception& e, std::size_t size,
                                    std::size_t count) noexcept override {
    return zqtc::allocator::get_default().describe_failure(e, size, count);
  }
  [[noreturn]] void allocation_failed(std::size_t size, std::size_t count, const char* file,
                                      std::int32_t line, const void* caller) override {
    zqtc::allocator::get_default().allocation_failed(size, count, file, line, caller);
    std::abort();  // not reached: allocation_failed raises
  }
  // A pool block is not resized (null, as for exhausted memory).
  void* reallocate(void* block, std::size_t size, const void* caller) noexcept override;

 private:
  struct Chunk {
    char* itsStart;
    char* itsEnd;
  };
  struct FreeBlock {
    FreeBlock* itsNext;
  };
  bool isPoolBlock(const void* theBlock) const noexcept;

  std::size_t itsBlockSize = 0;  // 0 until the first request
  zqtc::vector<Chunk> itsChunks;
  char* itsNext = nullptr;  // the unused rest of the last chunk
  char* itsEnd = nullptr;
  FreeBlock* itsFree = nullptr;
};

}  // namespace RepositoryAccess
