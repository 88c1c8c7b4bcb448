// ORVEX::WipedBuffer: bytes on an allocator that are overwritten with zeros
// before they are given back, for the copies of credentials (user name,
// password, verifier) that the logon exchange makes. The zeroing goes
// through a volatile pointer, so the compiler cannot drop it as a store
// nobody reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/allocator.h"

namespace ORVEX {

// Overwrites `n` bytes at `data` with zeros.
inline void wipeBytes(void* data, std::size_t n) noexcept {
  volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) p[i] = 0;
}

class WipedBuffer {
 public:
  explicit WipedBuffer(zqtc::allocator& allocator) noexcept : allocator_(allocator) {}
  ~WipedBuffer() { release(); }
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;

  // Replaces the content by `size` zero bytes (the old ones wiped); raises
  // the allocator's out-of-memory error.
  void allocate(std::size_t size) {
    release();
    data_ = static_cast<std::uint8_t*>(zqtc::allocator::allocate(allocator_, size == 0 ? 1 : size));
    size_ = size;
    for (std::size_t i = 0; i < size; ++i) data_[i] = 0;
  }
  // Wipes and frees the bytes; the buffer is empty afterwards.
  void release() noexcept {
    if (data_ == nullptr) return;
    wipeBytes(data_, size_);
    zqtc::allocator::deallocate(allocator_, data_);
    data_ = nullptr;
    size_ = 0;
  }
  // The length in use, at most the allocated size.
  void setLength(std::size_t length) noexcept { length_ = length <= size_ ? length : size_; }

  std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t length() const noexcept { return length_; }

 private:
  zqtc::allocator& allocator_;
  std::uint8_t* data_ = nullptr;  // owned
  std::size_t size_ = 0;
  std::size_t length_ = 0;
};

}  // namespace ORVEX
