// Test helper: an allocator that keeps a copy of every block given back to
// it, so that a test can show a secret (password, cookie, proof) was wiped
// before its memory went back: no freed block may still hold it. It also
// counts the blocks still live.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Authentication::Client::testing {

class SecretScanningAllocator : public zqtc::testing::counting_allocator {
 public:
  void* allocate(std::size_t size, const void* caller) noexcept override {
    void* block = counting_allocator::allocate(size, caller);
    if (block != nullptr) sizes_[block] = size;
    return block;
  }
  void deallocate(void* block, const void* caller) noexcept override {
    if (block != nullptr) {
      freed_.emplace_back(static_cast<const char*>(block), sizes_[block]);
      sizes_.erase(block);
    }
    counting_allocator::deallocate(block, caller);
  }

  // Whether a block given back still held `secret` (at least 4 bytes).
  bool anyFreedBlockHolds(const std::string& secret) const {
    for (const std::string& block : freed_) {
      if (block.find(secret) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::map<void*, std::size_t> sizes_;
  std::vector<std::string> freed_;
};

}  // namespace Authentication::Client::testing
