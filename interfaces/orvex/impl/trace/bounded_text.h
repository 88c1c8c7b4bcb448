// BoundedText: composes a text into a caller's fixed buffer, cutting what
// does not fit, without allocation; the trace's headers, banners and marker
// lines are built with it.
//
// The buffer always holds a NUL-terminated text of at most size - 1
// characters; appends past that are cut (a number may be cut in its
// middle). Belongs to one thread at a time.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ORVEX::internal {

class BoundedText {
 public:
  // `size` must be at least 1.
  BoundedText(char* buffer, std::size_t size) noexcept : buffer_(buffer), size_(size) {
    buffer_[0] = '\0';
  }
  BoundedText(const BoundedText&) = delete;
  BoundedText& operator=(const BoundedText&) = delete;

  BoundedText& append(const char* text, std::size_t length) noexcept {
    const std::size_t room = size_ - 1 - length_;
    if (length > room) length = room;
    if (length == 0) return *this;
    std::memcpy(buffer_ + length_, text, length);
    length_ += length;
    buffer_[length_] = '\0';
    return *this;
  }
  BoundedText& operator<<(const char* text) noexcept { return append(text, std::strlen(text)); }
  BoundedText& operator<<(char c) noexcept { return append(&c, 1); }
  // Decimal numbers, a '-' before negative ones.
  template <class Integer>
  BoundedText& number(Integer value) noexcept {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return append(digits, static_cast<std::size_t>(result.ptr - digits));
  }

  const char* data() const noexcept { return buffer_; }
  std::size_t size() const noexcept { return length_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

}  // namespace ORVEX::internal
