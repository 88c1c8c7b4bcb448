// Test helper: an allocator that looks into every block given back for a
// secret (a password, a ticket, a cookie) and counts the blocks that still
// held it, to show that a method wiped its buffers before their memory went
// back. It also counts live blocks (a leak shows as blocks left).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Authentication::Client::testing {

class SecretScanningAllocator : public zqtc::testing::counting_allocator {
 public:
  // Each of `secrets` is looked for in every block given back.
  explicit SecretScanningAllocator(std::vector<std::string> secrets)
      : secrets_(std::move(secrets)) {}

  void* allocate(std::size_t size, const void* caller) noexcept override {
    void* block = counting_allocator::allocate(size, caller);
    if (block != nullptr) sizes_[block] = size;
    return block;
  }
  void deallocate(void* block, const void* caller) noexcept override {
    if (block != nullptr) {
      const char* bytes = static_cast<const char*>(block);
      const char* end = bytes + sizes_[block];
      for (const std::string& s : secrets_)
        if (std::search(bytes, end, s.begin(), s.end()) != end) ++blocksWithSecret_;
      sizes_.erase(block);
    }
    counting_allocator::deallocate(block, caller);
  }

  // Blocks given back that still held a secret.
  int blocksWithSecret() const noexcept { return blocksWithSecret_; }

 private:
  std::vector<std::string> secrets_;
  std::map<void*, std::size_t> sizes_;
  int blocksWithSecret_ = 0;
};

}  // namespace Authentication::Client::testing
