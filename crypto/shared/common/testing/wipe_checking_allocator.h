// Test helper: an allocator that counts its blocks and records, for every
// block given back, its size and whether all of its bytes were zero at that
// moment; it shows that secrets were wiped before their memory went back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::testing {

class WipeCheckingAllocator : public zqtc::testing::counting_allocator {
 public:
  void* allocate(std::size_t size, const void* caller) noexcept override {
    void* block = counting_allocator::allocate(size, caller);
    if (block != nullptr) sizes_[block] = size;
    return block;
  }
  void deallocate(void* block, const void* caller) noexcept override {
    if (block != nullptr) {
      const auto* bytes = static_cast<const std::uint8_t*>(block);
      bool zero = true;
      for (std::size_t i = 0; i < sizes_[block]; ++i) zero = zero && bytes[i] == 0;
      freed.push_back({sizes_[block], zero});
      sizes_.erase(block);
    }
    counting_allocator::deallocate(block, caller);
  }

  // The blocks given back, in order: size, all bytes zero.
  std::vector<std::pair<std::size_t, bool>> freed;

 private:
  std::map<void*, std::size_t> sizes_;
};

}  // namespace Crypto::testing
