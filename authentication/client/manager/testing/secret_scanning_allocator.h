// Test helper: an allocator that keeps a copy of every block given back to
// it, so that a test can show a secret (password, ticket, cookie, proof) was
// wiped before its memory went back: no freed block may still hold it. The
// secrets can be asked for one by one, or given up front and counted. It also
// counts the blocks still live (a leak shows as blocks left).
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Authentication::Client::testing {

class SecretScanningAllocator : public zqtc::testing::counting_allocator {
 public:
  SecretScanningAllocator() = default;
  // Each of `secrets` is counted by blocksWithSecret().
  explicit SecretScanningAllocator(std::vector<std::string> secrets)
      : secrets_(std::move(secrets)) {}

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
    return std::any_of(freed_.begin(), freed_.end(), [&](const std::string& block) {
      return block.find(secret) != std::string::npos;
    });
  }

  // Blocks given back that still held one of the secrets given up front.
  int blocksWithSecret() const {
    int count = 0;
    for (const std::string& block : freed_) {
      if (std::any_of(secrets_.begin(), secrets_.end(),
                      [&](const std::string& s) { return block.find(s) != std::string::npos; })) {
        ++count;
      }
    }
    return count;
  }

 private:
  std::vector<std::string> secrets_;
  std::map<void*, std::size_t> sizes_;
  std::vector<std::string> freed_;
};

}  // namespace Authentication::Client::testing
