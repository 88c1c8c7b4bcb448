// zqtc::short_vector<T, N>: a growable array of trivially copyable values
// with room for N of them in itself, for lists that almost always stay that
// short (a statement's row statuses, the result sets of one execution).
//
// Rules this file keeps:
// * Up to N elements live in the object; beyond that the elements move into
//   storage of the allocator given at construction (it must outlive the
//   vector), grown as zqtc::vector grows (max(2 x size, n) elements), and
//   stay there while the vector lives, also when it shrinks again.
// * Growth raises zqtc::bad_alloc when the allocator is exhausted and
//   leaves the vector as it was.
// * The vector cannot be copied or moved: its elements may lie in itself.
// * Iterators are pointers; any growth of the storage invalidates them.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/element_storage.h"

namespace zqtc {

template <class T, std::size_t N>
class short_vector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "elements are copied as bytes");
  static_assert(N > 0, "room for one element at least");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  // An empty vector on `a`; allocates nothing.
  explicit short_vector(allocator& a) noexcept : alloc_(&a) {}
  ~short_vector() {
    if (begin_ != inline_) allocator::deallocate(*alloc_, begin_);
  }
  short_vector(const short_vector&) = delete;
  short_vector& operator=(const short_vector&) = delete;

  T* begin() noexcept { return begin_; }
  T* end() noexcept { return begin_ + size_; }
  const T* begin() const noexcept { return begin_; }
  const T* end() const noexcept { return begin_ + size_; }
  T* data() noexcept { return begin_; }
  const T* data() const noexcept { return begin_; }
  size_type size() const noexcept { return size_; }
  size_type capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](size_type i) noexcept { return begin_[i]; }
  const T& operator[](size_type i) const noexcept { return begin_[i]; }
  const T& back() const noexcept { return begin_[size_ - 1]; }

  void clear() noexcept { size_ = 0; }
  void push_back(const T& value) {
    if (size_ == capacity_) {
      const T copy = value;  // `value` may be an element
      grow(size_ + 1);
      begin_[size_++] = copy;
      return;
    }
    begin_[size_++] = value;
  }
  // `n` copies of `value` in place of the elements.
  void assign(size_type n, const T& value) {
    const T copy = value;
    if (n > capacity_) grow(n);
    for (size_type i = 0; i < n; ++i) begin_[i] = copy;
    size_ = n;
  }
  // `n` elements: the first ones kept, new ones copies of `value`.
  void resize(size_type n, const T& value) {
    const T copy = value;
    if (n > capacity_) grow(n);
    for (size_type i = size_; i < n; ++i) begin_[i] = copy;
    size_ = n;
  }

 private:
  // Storage for at least `n` elements, the elements moved into it.
  void grow(size_type n) {
    size_type capacity = 2 * size_ > n ? 2 * size_ : n;
    T* storage = impl::allocate_elements<T>(*alloc_, capacity);
    if (size_ > 0) std::memcpy(static_cast<void*>(storage), begin_, size_ * sizeof(T));
    if (begin_ != inline_) allocator::deallocate(*alloc_, begin_);
    begin_ = storage;
    capacity_ = capacity;
  }

  allocator* alloc_;
  T* begin_ = inline_;
  size_type size_ = 0;
  size_type capacity_ = N;
  T inline_[N];
};

}  // namespace zqtc
