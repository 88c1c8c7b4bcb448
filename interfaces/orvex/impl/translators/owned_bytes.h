// OwnedBytes: a block of bytes taken from an allocator and given back when
// the holder goes, or bytes lent by someone else (no block). Move-only.
#pragma once

#include <cstdint>
#include <utility>

#include "zqt/base/allocator.h"

namespace ORVEX::Conversion {

class OwnedBytes {
 public:
  OwnedBytes() noexcept = default;
  OwnedBytes(const OwnedBytes&) = delete;
  OwnedBytes& operator=(const OwnedBytes&) = delete;
  OwnedBytes(OwnedBytes&& other) noexcept
      : allocator_(std::exchange(other.allocator_, nullptr)),
        block_(std::exchange(other.block_, nullptr)),
        data_(std::exchange(other.data_, nullptr)),
        length_(std::exchange(other.length_, 0)) {}
  OwnedBytes& operator=(OwnedBytes&& other) noexcept {
    if (this != &other) {
      reset();
      allocator_ = std::exchange(other.allocator_, nullptr);
      block_ = std::exchange(other.block_, nullptr);
      data_ = std::exchange(other.data_, nullptr);
      length_ = std::exchange(other.length_, 0);
    }
    return *this;
  }
  ~OwnedBytes() { reset(); }

  // A new block of `length` bytes (at least one byte is taken); false (the
  // holder empty) when memory runs out.
  bool allocate(zqtc::allocator& allocator, std::uint64_t length) noexcept {
    reset();
    void* block = zqtc::allocator::allocate_no_throw(allocator, length == 0 ? 1 : length);
    if (block == nullptr) return false;
    allocator_ = &allocator;
    block_ = static_cast<std::uint8_t*>(block);
    data_ = block_;
    length_ = length;
    return true;
  }
  // Lends `length` bytes at `data` (not freed by the holder).
  void lend(const std::uint8_t* data, std::uint64_t length) noexcept {
    reset();
    data_ = const_cast<std::uint8_t*>(data);
    length_ = length;
  }
  void reset() noexcept {
    if (block_ != nullptr) zqtc::allocator::deallocate(*allocator_, block_);
    allocator_ = nullptr;
    block_ = nullptr;
    data_ = nullptr;
    length_ = 0;
  }

  // The writable block (null when lent or empty).
  std::uint8_t* block() const noexcept { return block_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::uint64_t length() const noexcept { return length_; }

 private:
  zqtc::allocator* allocator_ = nullptr;
  std::uint8_t* block_ = nullptr;  // owned; null when lent
  std::uint8_t* data_ = nullptr;
  std::uint64_t length_ = 0;
};

}  // namespace ORVEX::Conversion
