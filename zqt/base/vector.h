// zqtc::vector<T>: a growable array on an allocator.
//
// Rules this file keeps:
// * The vector is its begin, end and end-of-storage pointers and a plain
//   pointer to its allocator (zqt/base/allocator.h), in that order. The
//   storage comes from that allocator and the vector owns it; the allocator
//   must outlive the vector. Copies and moves keep the allocator of the
//   vector they are built on; assignment never changes a vector's allocator.
// * Elements are built on the vector's allocator when their type builds on
//   one (zqt/base/element_storage.h), so that strings in a vector live on the
//   vector's allocator.
// * Growth: storage that must grow for n elements is enlarged to
//   max(2 x size, n) elements (so an append doubles it, at least one
//   element); reserve asks for exactly what it is given. Counts beyond the
//   element-count limit raise zqtc::bad_alloc; so does an exhausted
//   allocator.
// * Exceptions: an append or insertion that raises leaves the vector as it
//   was (elements whose move may raise are copied when the storage moves);
//   at raises zqtc::out_of_range for an index at or beyond the size.
//   operator[] does not check.
// * Iterators are pointers; any growth of the storage invalidates them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"
#include "zqt/base/element_storage.h"

namespace zqtc {

template <class T>
class vector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  // An empty vector on the default allocator (zqtc::allocator::get_default).
  vector() noexcept : alloc_(&allocator::get_default()) {}
  // An empty vector on `a`; allocates nothing.
  explicit vector(allocator& a) noexcept : alloc_(&a) {}
  // `n` value-initialised elements.
  explicit vector(size_type n, allocator& a = allocator::get_default()) : alloc_(&a) { resize(n); }
  // `n` copies of `value`.
  vector(size_type n, const T& value, allocator& a = allocator::get_default()) : alloc_(&a) {
    insert(end(), n, value);
  }
  // Copies of the elements of [first, last); the range is read twice (once
  // for its length), so it must be a forward range.
  template <class It>
  requires(!std::is_integral_v<It>)
      vector(It first, It last, allocator& a = allocator::get_default())
      : alloc_(&a) {
    insert(end(), first, last);
  }
  vector(std::initializer_list<T> list, allocator& a = allocator::get_default()) : alloc_(&a) {
    insert(end(), list.begin(), list.end());
  }
  // A copy on the allocator of `other`.
  vector(const vector& other) : vector(other, *other.alloc_) {}
  // A copy on `a`.
  vector(const vector& other, allocator& a) : alloc_(&a) {
    insert(end(), other.begin_, other.end_);
  }
  // Takes the storage and the allocator of `other`, which is left empty.
  vector(vector&& other) noexcept
      : begin_(std::exchange(other.begin_, nullptr)),
        end_(std::exchange(other.end_, nullptr)),
        cap_(std::exchange(other.cap_, nullptr)),
        alloc_(other.alloc_) {}
  // On `a`: takes the storage of `other` when it is on `a`, else moves its
  // elements one by one.
  vector(vector&& other, allocator& a) : alloc_(&a) {
    if (other.alloc_ == alloc_) {
      swap_storage(other);
    } else {
      reserve(other.size());
      for (T& element : other) emplace_back(std::move(element));
    }
  }
  // Destroys the elements from the back and frees the storage.
  ~vector() {
    impl::destroy_backwards(begin_, end_);
    impl::release_storage(*alloc_, begin_);
  }

  vector& operator=(const vector& other) {
    if (this != &other) assign(other.begin_, other.end_);
    return *this;
  }
  // Takes the storage of `other` when both are on one allocator; otherwise
  // moves the elements onto this vector's allocator.
  vector& operator=(vector&& other) {
    if (this == &other) return *this;
    if (other.alloc_ == alloc_) {
      vector taken(std::move(other));
      swap_storage(taken);
    } else {
      clear();
      reserve(other.size());
      for (T& element : other) emplace_back(std::move(element));
    }
    return *this;
  }
  vector& operator=(std::initializer_list<T> list) {
    assign(list.begin(), list.end());
    return *this;
  }

  // Replaces the elements by copies of [first, last) (a forward range),
  // reusing the storage when it is large enough.
  template <class It>
  requires(!std::is_integral_v<It>) void assign(It first, It last) {
    const size_type n = distance(first, last);
    if (n > capacity()) {
      vector fresh(*alloc_);
      fresh.begin_ = impl::allocate_elements<T>(*alloc_, n);
      fresh.cap_ = fresh.begin_ + n;
      fresh.end_ = impl::copy_construct_range(*alloc_, first, last, fresh.begin_);
      swap_storage(fresh);
      return;
    }
    T* p = begin_;
    for (; p != end_ && first != last; ++p, ++first) *p = *first;
    if (first != last) {
      end_ = impl::copy_construct_range(*alloc_, first, last, end_);
    } else {
      impl::destroy_backwards(p, end_);
      end_ = p;
    }
  }
  void assign(std::initializer_list<T> list) { assign(list.begin(), list.end()); }
  void assign(size_type n, const T& value) {
    clear();
    insert(end(), n, value);
  }

  allocator& get_allocator() const noexcept { return *alloc_; }

  iterator begin() noexcept { return begin_; }
  const_iterator begin() const noexcept { return begin_; }
  const_iterator cbegin() const noexcept { return begin_; }
  iterator end() noexcept { return end_; }
  const_iterator end() const noexcept { return end_; }
  const_iterator cend() const noexcept { return end_; }

  bool empty() const noexcept { return begin_ == end_; }
  size_type size() const noexcept { return static_cast<size_type>(end_ - begin_); }
  size_type capacity() const noexcept { return static_cast<size_type>(cap_ - begin_); }
  // The element-count limit of the allocations for T.
  static constexpr size_type max_size() noexcept {
    return static_cast<size_type>(impl::max_element_count(sizeof(T)));
  }

  reference operator[](size_type i) noexcept { return begin_[i]; }
  const_reference operator[](size_type i) const noexcept { return begin_[i]; }
  // The element at `i`; raises zqtc::out_of_range when i >= size().
  reference at(size_type i) {
    if (i >= size()) impl::throw_index_out_of_range(i, size());
    return begin_[i];
  }
  const_reference at(size_type i) const {
    if (i >= size()) impl::throw_index_out_of_range(i, size());
    return begin_[i];
  }
  reference front() noexcept { return *begin_; }
  const_reference front() const noexcept { return *begin_; }
  reference back() noexcept { return end_[-1]; }
  const_reference back() const noexcept { return end_[-1]; }
  T* data() noexcept { return begin_; }
  const T* data() const noexcept { return begin_; }

  // Makes room for `n` elements without further allocation.
  void reserve(size_type n) {
    if (n > capacity()) move_storage(n);
  }
  // Shrinks to the first `n` elements, or appends value-initialised ones
  // (bytes and other trivial types are zeroed).
  void resize(size_type n) {
    if (n <= size()) {
      erase_tail(begin_ + n);
    } else {
      if constexpr (std::is_trivial_v<T>) {
        insert_built(end_, n - size(), [](T* target, size_type count) {
          impl::assume_storage_count<T>(count);  // the count lies in storage we got
          std::memset(static_cast<void*>(target), 0, count * sizeof(T));
        });
      } else {
        insert_built(end_, n - size(), [this](T* target, size_type count) {
          impl::range_rollback<T> built(target);
          for (; count != 0; --count, built.advance()) impl::construct_on(*alloc_, built.end());
          built.release();
        });
      }
    }
  }
  // Shrinks to the first `n` elements, or appends copies of `value`.
  void resize(size_type n, const T& value) {
    if (n <= size()) {
      erase_tail(begin_ + n);
    } else {
      insert(end_, n - size(), value);
    }
  }
  // Destroys the elements; the storage stays.
  void clear() noexcept { erase_tail(begin_); }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  // Appends an element built from `args` (which may refer to elements of
  // this vector) and returns it.
  template <class... Args>
  reference emplace_back(Args&&... args) {
    if (end_ != cap_) {
      impl::construct_on(*alloc_, end_, std::forward<Args>(args)...);
      return *end_++;
    }
    return *grow_and_emplace(end_, std::forward<Args>(args)...);
  }
  void pop_back() noexcept {
    --end_;
    end_->~T();
  }

  // Inserts an element built from `args` before `pos`; returns its position.
  template <class... Args>
  iterator emplace(const_iterator pos, Args&&... args) {
    T* p = const_cast<T*>(pos);
    if (end_ == cap_) return grow_and_emplace(p, std::forward<Args>(args)...);
    if (p == end_) {
      impl::construct_on(*alloc_, end_, std::forward<Args>(args)...);
      ++end_;
      return p;
    }
    // Built first: the arguments may refer to the elements that move.
    T value = impl::make_on<T>(*alloc_, std::forward<Args>(args)...);
    ::new (static_cast<void*>(end_)) T(std::move(end_[-1]));
    ++end_;
    for (T* q = end_ - 2; q != p; --q) *q = std::move(q[-1]);
    *p = std::move(value);
    return p;
  }
  iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
  iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
  // Inserts `n` copies of `value` before `pos`; returns the position of the
  // first.
  iterator insert(const_iterator pos, size_type n, const T& value) {
    return insert_built(const_cast<T*>(pos), n, [this, &value](T* target, size_type count) {
      impl::range_rollback<T> built(target);
      for (; count != 0; --count, built.advance()) impl::construct_on(*alloc_, built.end(), value);
      built.release();
    });
  }
  // Inserts copies of [first, last) (a forward range) before `pos`; returns
  // the position of the first.
  template <class It>
  requires(!std::is_integral_v<It>) iterator insert(const_iterator pos, It first, It last) {
    return insert_built(const_cast<T*>(pos), distance(first, last),
                        [this, first, last](T* target, size_type) {
                          impl::copy_construct_range(*alloc_, first, last, target);
                        });
  }
  iterator insert(const_iterator pos, std::initializer_list<T> list) {
    return insert(pos, list.begin(), list.end());
  }

  // Removes the element at `pos`; returns the position after it.
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  // Removes [first, last); returns the position after the removed ones.
  iterator erase(const_iterator first, const_iterator last) {
    T* p = const_cast<T*>(first);
    T* q = const_cast<T*>(last);
    if (p != q) {
      T* to = p;
      for (; q != end_; ++to, ++q) *to = std::move(*q);
      erase_tail(to);
    }
    return p;
  }

  // Exchanges contents and allocators.
  void swap(vector& other) noexcept {
    swap_storage(other);
    std::swap(alloc_, other.alloc_);
  }
  friend void swap(vector& a, vector& b) noexcept { a.swap(b); }

  friend bool operator==(const vector& a, const vector& b) {
    if (a.size() != b.size()) return false;
    for (size_type i = 0; i != a.size(); ++i) {
      if (!(a.begin_[i] == b.begin_[i])) return false;
    }
    return true;
  }

 private:
  // The number of elements in a forward range.
  template <class It>
  static size_type distance(It first, It last) {
    if constexpr (requires { last - first; }) {
      return static_cast<size_type>(last - first);
    } else {
      size_type n = 0;
      for (; first != last; ++first) ++n;
      return n;
    }
  }

  void swap_storage(vector& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(cap_, other.cap_);
  }

  void erase_tail(T* new_end) noexcept {
    impl::destroy_backwards(new_end, end_);
    end_ = new_end;
  }

  // The capacity for `extra` more elements: max(2 x size, size + extra). A
  // sum that does not fit gives the largest count, which the count guard
  // rejects.
  size_type grown_capacity(size_type extra) const noexcept {
    constexpr size_type kMax = ~size_type{0};
    const size_type n = size();
    const size_type needed = extra > kMax - n ? kMax : n + extra;
    const size_type doubled = n > kMax / 2 ? kMax : 2 * n;
    return needed > doubled ? needed : doubled;
  }

  // Moves [first, last) of the old storage to raw storage at `target`:
  // elements are moved when that cannot raise, otherwise copied (on a raise
  // the copies are destroyed and the old elements stay). The old elements
  // are not destroyed.
  T* relocate(T* first, T* last, T* target) {
    if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>) {
      impl::range_rollback<T> built(target);
      for (; first != last; ++first, built.advance()) {
        ::new (static_cast<void*>(built.end())) T(std::move(*first));
      }
      return built.release();
    } else {
      return impl::copy_construct_range(*alloc_, first, last, target);
    }
  }

  // Moves the elements into new storage of `capacity` elements.
  void move_storage(size_type capacity) {
    T* storage = impl::allocate_elements<T>(*alloc_, capacity);
    T* storage_end;
    try {
      storage_end = relocate(begin_, end_, storage);
    } catch (...) {
      impl::release_storage(*alloc_, storage);
      throw;
    }
    adopt_storage(storage, storage_end, capacity);
  }

  // Destroys the old elements, frees the old storage and takes `storage`.
  void adopt_storage(T* storage, T* storage_end, size_type capacity) noexcept {
    impl::destroy_backwards(begin_, end_);
    impl::release_storage(*alloc_, begin_);
    begin_ = storage;
    end_ = storage_end;
    cap_ = storage + capacity;
  }

  // Moves the elements into new storage of `capacity` elements with a gap of
  // `gap` elements before `pos`, which `build(target, gap)` fills first (it
  // leaves nothing behind when it raises). Returns the gap's position.
  template <class Build>
  T* move_storage_around(T* pos, size_type gap, size_type capacity, Build& build) {
    T* storage = impl::allocate_elements<T>(*alloc_, capacity);
    T* hole = storage + (pos - begin_);
    T* storage_end;
    try {
      build(hole, gap);
      try {
        T* front_end = relocate(begin_, pos, storage);
        try {
          storage_end = relocate(pos, end_, hole + gap);
        } catch (...) {
          impl::destroy_backwards(storage, front_end);
          throw;
        }
      } catch (...) {
        impl::destroy_backwards(hole, hole + gap);
        throw;
      }
    } catch (...) {
      impl::release_storage(*alloc_, storage);
      throw;
    }
    adopt_storage(storage, storage_end, capacity);
    return hole;
  }

  template <class... Args>
  T* grow_and_emplace(T* pos, Args&&... args) {
    auto build = [&](T* target, size_type) {
      impl::construct_on(*alloc_, target, std::forward<Args>(args)...);
    };
    return move_storage_around(pos, 1, grown_capacity(1), build);
  }

  // Inserts `n` elements before `pos` that `build(target, n)` constructs in
  // raw storage (leaving nothing behind when it raises).
  template <class Build>
  T* insert_built(T* pos, size_type n, Build build) {
    if (n == 0) return pos;
    if (n > static_cast<size_type>(cap_ - end_)) {
      return move_storage_around(pos, n, grown_capacity(n), build);
    }
    // Built behind the end, then rotated into place.
    T* old_end = end_;
    build(end_, n);
    end_ += n;
    if (pos != old_end) {
      reverse(pos, old_end);
      reverse(old_end, end_);
      reverse(pos, end_);
    }
    return pos;
  }

  static void reverse(T* first, T* last) noexcept(std::is_nothrow_swappable_v<T>) {
    using std::swap;
    while (first != last && first != --last) swap(*first++, *last);
  }

  T* begin_ = nullptr;
  T* end_ = nullptr;
  T* cap_ = nullptr;
  allocator* alloc_;  // not owned; outlives the vector
};

}  // namespace zqtc
