// ORVEX::Session::KeptBlock: the block of the last object of one kind
// that ended (a statement, a result set, their handles), kept by the
// object's owner for the next object of that kind, so that an application
// that makes and ends them one after the other (a query on a new statement
// each time) allocates nothing for them.
//
// Rules: one block at most, of one allocator and one size; a block asked
// for in another size, or given back while one is kept, goes to the
// allocator as usual. The owner gives the kept block back when it ends
// (the destructor), before the allocator does. Not thread-safe: the owner
// uses it under the lock that guards the objects it holds (the
// connection's API mutex).
#pragma once

#include <cstddef>

#include "zqt/base/allocator.h"

namespace ORVEX::Session {

class KeptBlock {
 public:
  KeptBlock() noexcept = default;
  ~KeptBlock() { release(); }
  KeptBlock(const KeptBlock&) = delete;
  KeptBlock& operator=(const KeptBlock&) = delete;

  // A block of `size` bytes of `allocator`: the kept one when it is of
  // that allocator and size (no longer kept then), else a new one; null
  // without memory.
  void* take(zqtc::allocator& allocator, std::size_t size) noexcept {
    if (block_ != nullptr && allocator_ == &allocator && size_ == size) {
      void* block = block_;
      block_ = nullptr;
      return block;
    }
    return zqtc::allocator::allocate_no_throw(allocator, size);
  }
  // Takes back `block` (null allowed), a block of `size` bytes of
  // `allocator` whose object has ended: kept when none is, else freed.
  void give(zqtc::allocator& allocator, void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (block_ != nullptr) {
      zqtc::allocator::deallocate(allocator, block);
      return;
    }
    block_ = block;
    allocator_ = &allocator;
    size_ = size;
  }
  // Frees the kept block, if any.
  void release() noexcept {
    if (block_ != nullptr) zqtc::allocator::deallocate(*allocator_, block_);
    block_ = nullptr;
  }
  bool holdsBlock() const noexcept { return block_ != nullptr; }

 private:
  void* block_ = nullptr;
  zqtc::allocator* allocator_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace ORVEX::Session
