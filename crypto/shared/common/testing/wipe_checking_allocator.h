// Test helper: an allocator that counts its blocks and records, for every
// block given back, its size and whether all of its bytes were zero at that
// moment; it shows that secrets were wiped before their memory went back.
// A test can also find a block it did not allocate itself (the last one
// handed out) and look at it while it is live, to check a wipe that
// happens before the block is given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::testing {

class WipeCheckingAllocator : public zqtc::testing::counting_allocator {
 public:
  void* allocate(std::size_t size, const void* caller) noexcept override {
    void* block = counting_allocator::allocate(size, caller);
    if (block != nullptr) {
      sizes_[block] = size;
      last_ = block;
    }
    return block;
  }
  void deallocate(void* block, const void* caller) noexcept override {
    if (block != nullptr) {
      const auto* bytes = static_cast<const std::uint8_t*>(block);
      bool zero = true;
      for (std::size_t i = 0; i < sizes_[block]; ++i) zero = zero && bytes[i] == 0;
      freed.push_back({sizes_[block], zero});
      zeroWhenFreed_[block] = zero;
      sizes_.erase(block);
    }
    counting_allocator::deallocate(block, caller);
  }

  // The last block handed out and its size; null and 0 before the first.
  std::pair<std::uint8_t*, std::size_t> lastAllocated() const {
    if (last_ == nullptr) return {nullptr, 0};
    const auto live = sizes_.find(last_);
    return {static_cast<std::uint8_t*>(last_), live == sizes_.end() ? 0 : live->second};
  }
  // Whether all bytes of `block` were zero when it was last given back;
  // nothing when it never was.
  std::optional<bool> zeroWhenFreed(const void* block) const {
    const auto found = zeroWhenFreed_.find(block);
    if (found == zeroWhenFreed_.end()) return std::nullopt;
    return found->second;
  }

  // The blocks given back, in order: size, all bytes zero.
  std::vector<std::pair<std::size_t, bool>> freed;

 private:
  std::map<void*, std::size_t> sizes_;
  std::map<const void*, bool> zeroWhenFreed_;
  void* last_ = nullptr;
};

}  // namespace Crypto::testing
