// The members of zqtc::basic_string, compiled here for char and char16_t.
//
// Every check passes its own line to the raise functions of
// zqt/impl/string_errors.cpp, so that a failure names the check that found
// it. All checks run before the string is changed.
#include <algorithm>
#include <cstring>
#include <new>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/string.h"

namespace zqtc {

// ---- Construction and assignment ----

template <class C, class T>
basic_string<C, T>::basic_string(size_type capacity, allocator& a) : basic_string(a) {
  if (capacity >> 63 != 0) impl::raise_string_underflow(__LINE__);
  if (capacity >= share_limit) {
    new_block(capacity, false)[0] = C();
  }
}

template <class C, class T>
basic_string<C, T>::basic_string(const C* text, allocator& a) : basic_string(a) {
  if (text != nullptr) assign_unchecked(text, T::length(text));
}

template <class C, class T>
basic_string<C, T>::basic_string(const C* p, size_type n, allocator& a) : basic_string(a) {
  init_copy(p, n);
}

template <class C, class T>
basic_string<C, T>::basic_string(const C* first, const C* last, allocator& a) : basic_string(a) {
  init_copy(first, static_cast<size_type>(last - first));
}

template <class C, class T>
basic_string<C, T>::basic_string(view_tag, const C* p, size_type n) noexcept
    : capacity_(npos),
      size_(p == nullptr ? 0 : n),
      allocator_(&allocator::get_for(allocator_purpose::read_only_views)) {
  // A view never writes through the pointer.
  buf_.ptr = const_cast<C*>(p == nullptr ? empty_text : p);
}

template <class C, class T>
basic_string<C, T> basic_string<C, T>::view(const C* p, size_type n) noexcept {
  return basic_string(view_tag{}, p, n);
}

template <class C, class T>
basic_string<C, T> basic_string<C, T>::view(const C* text) noexcept {
  return basic_string(view_tag{}, text, text == nullptr ? 0 : T::length(text));
}

// An empty inline string becomes a copy of the n characters at p with a
// capacity of exactly n.
template <class C, class T>
void basic_string<C, T>::init_copy(const C* p, size_type n) {
  if (n >> 63 != 0) impl::raise_string_underflow(__LINE__);
  C* d = n >= share_limit ? new_block(n, false) : buf_.chars;
  T::copy(d, p, n);
  d[n] = C();
  size_ = n;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::operator=(const basic_string& s) {
  if (&s == this) return *this;
  if (s.size_ < share_limit) {
    require_writable(__LINE__);
    // Copied aside first: s may view characters of the block given up here.
    storage copy;
    if (s.is_view()) {
      T::copy(copy.chars, s.buf_.ptr, s.size_);
      copy.chars[s.size_] = C();
    } else {
      std::memcpy(&copy, s.data(), sizeof copy);
    }
    if (is_heap()) release(buf_.ptr);
    buf_ = copy;
    capacity_ = inline_capacity;
    size_ = s.size_;
  } else if (s.allocator_ == allocator_ && !s.is_view()) {
    require_writable(__LINE__);
    s.count().fetch_add(1, std::memory_order_relaxed);
    if (is_heap()) release(buf_.ptr);
    buf_.ptr = s.buf_.ptr;
    capacity_ = s.capacity_;
    size_ = s.size_;
  } else if (s.allocator_ == allocator_) {
    if (is_view()) {
      buf_.ptr = s.buf_.ptr;
      size_ = s.size_;
    } else {
      assign_unchecked(s.buf_.ptr, s.size_);
    }
  } else {
    require_writable(__LINE__);
    assign_unchecked(s.data(), s.size_);
  }
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::operator=(basic_string&& s) {
  if (&s != this && s.allocator_ == allocator_ && !is_view() && !s.is_view()) {
    if (is_heap()) release(buf_.ptr);
    buf_ = s.buf_;
    capacity_ = s.capacity_;
    size_ = s.size_;
    s.reset_inline();
    return *this;
  }
  return *this = static_cast<const basic_string&>(s);
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::operator=(const C* text) {
  require_writable(__LINE__);
  if (text == nullptr) {
    empty_keeping_block();
  } else {
    assign_unchecked(text, T::length(text));
  }
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::operator=(C c) {
  require_writable(__LINE__);
  if (is_heap()) release(buf_.ptr);
  buf_.chars[0] = c;
  buf_.chars[1] = C();
  capacity_ = inline_capacity;
  size_ = 1;
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::assign(const C* p, size_type n) {
  require_writable(__LINE__);
  assign_unchecked(p, n);
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::assign(const basic_string& s, size_type pos, size_type n) {
  require_writable(__LINE__);
  if (pos > s.size_) impl::raise_string_out_of_range(__LINE__, pos, 0, s.size_);
  n = std::min(n, s.size_ - pos);
  if (&s == this) {
    truncate(pos + n);
    erase_unchecked(0, pos);
  } else {
    assign_unchecked(s.data() + pos, n);
  }
  return *this;
}

template <class C, class T>
void basic_string<C, T>::assign_unchecked(const C* p, size_type n) {
  if (inside(p)) {
    // The substring stays in place: cut behind it, then drop what is before.
    const auto offset = static_cast<size_type>(p - data());
    n = std::min(n, size_ - offset);
    truncate(offset + n);
    erase_unchecked(0, offset);
    return;
  }
  if (n == 0) {
    empty_keeping_block();
    return;
  }
  C* d = make_writable(n, false);
  T::copy(d, p, n);
  d[n] = C();
  size_ = n;
}

template <class C, class T>
void basic_string<C, T>::empty_keeping_block() noexcept {
  if (is_heap() && count().load(std::memory_order_acquire) >= 2) {
    release(buf_.ptr);
    capacity_ = inline_capacity;
  }
  mutable_data()[0] = C();
  size_ = 0;
}

// ---- Growth, detach and release ----

template <class C, class T>
void basic_string<C, T>::require_writable(std::int32_t line) const {
  if (is_view()) raise_rvalue(line);
}

template <class C, class T>
void basic_string<C, T>::raise_rvalue(std::int32_t line) const {
  // The first 127 characters; a 2-byte character above 255 shows as '?'.
  char text[128];
  const size_type n = std::min<size_type>(size_, sizeof text - 1);
  const C* d = buf_.ptr;
  for (size_type i = 0; i < n; ++i) {
    if constexpr (sizeof(C) == 1) {
      text[i] = static_cast<char>(d[i]);
    } else {
      text[i] = d[i] < 256 ? static_cast<char>(d[i]) : '?';
    }
  }
  text[n] = '\0';
  impl::raise_string_rvalue(line, text);
}

// Guarded arithmetic of the growing operations: `count` characters come in
// where `removed` go.
template <class C, class T>
void basic_string<C, T>::check_growth(size_type count, size_type removed) const {
  if (count >> 63 != 0) impl::raise_string_underflow(__LINE__);
  const size_type kept = size_ - removed;
  constexpr size_type limit = npos - block_overhead;
  if (kept > limit || count > limit - kept) impl::raise_string_overflow(__LINE__);
}

// A writable private buffer of at least max(req, size()) characters (never
// called for a view). With `keep` the characters stay; without, the caller
// rewrites them.
template <class C, class T>
C* basic_string<C, T>::make_writable(size_type req, bool keep) {
  const size_type want = std::max(req, size_);
  if (capacity_ >= want) {
    if (is_inline()) return buf_.chars;
    if (count().load(std::memory_order_acquire) < 2) return buf_.ptr;
    if (want >= share_limit) return new_block(want, keep);
    C* shared = buf_.ptr;
    if (keep) T::copy(buf_.chars, shared, size_);
    buf_.chars[size_] = C();
    capacity_ = inline_capacity;
    release(shared);
    return buf_.chars;
  }
  // capacity_ is below 2^63 here, so neither sum wraps; a want with the top
  // bit set reaches new_block unchanged and raises there.
  const size_type half = capacity_ / 2;
  return new_block(want <= capacity_ + half ? capacity_ + half + 1 : want, keep);
}

// The characters of a new block of `capacity` with count 1; nothing of the
// string changes.
template <class C, class T>
C* basic_string<C, T>::allocate_block(size_type capacity) const {
  if (capacity >> 63 != 0) impl::raise_string_underflow(__LINE__);
  if constexpr (sizeof(C) > 1) {
    // 2n + 10 bytes must not wrap.
    if (capacity > (npos - sizeof(std::int64_t)) / sizeof(C) - 1) {
      impl::throw_bad_alloc_count(capacity + block_overhead);
    }
  }
  void* block = allocator::allocate(*allocator_, sizeof(std::int64_t) + (capacity + 1) * sizeof(C));
  ::new (block) std::atomic<std::int64_t>(1);
  return reinterpret_cast<C*>(static_cast<unsigned char*>(block) + sizeof(std::int64_t));
}

template <class C, class T>
C* basic_string<C, T>::new_block(size_type capacity, bool keep) {
  C* d = allocate_block(capacity);
  if (keep) {
    T::copy(d, data(), size_);
    d[size_] = C();
  }
  if (is_heap()) release(buf_.ptr);
  buf_.ptr = d;
  capacity_ = capacity;
  return d;
}

// Makes room for a private text of exactly `length` characters (inline when
// short) and returns it, without copying or releasing: the caller has kept
// the old block and gives it up after copying.
template <class C, class T>
C* basic_string<C, T>::fresh_private(size_type length) {
  if (length < share_limit) {
    capacity_ = inline_capacity;
    return buf_.chars;
  }
  C* d = allocate_block(length);
  buf_.ptr = d;
  capacity_ = length;
  return d;
}

// A shared string keeps its first `length` characters in a private copy of
// exactly that length.
template <class C, class T>
void basic_string<C, T>::detach_exact(size_type length) {
  C* shared = buf_.ptr;
  C* d = fresh_private(length);
  T::copy(d, shared, length);
  d[length] = C();
  release(shared);
  size_ = length;
}

template <class C, class T>
C* basic_string<C, T>::detach_for_write() {
  require_writable(__LINE__);
  detach_exact(size_);
  return mutable_data();
}

template <class C, class T>
void basic_string<C, T>::truncate(size_type n) {
  if (n >= size_) return;
  if (is_heap() && count().load(std::memory_order_acquire) >= 2) {
    detach_exact(n);
    return;
  }
  mutable_data()[n] = C();
  size_ = n;
}

// ---- Appending, inserting, replacing, erasing ----

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::append_slow(const C* p, size_type n) {
  require_writable(__LINE__);
  replace_unchecked(size_, 0, p, n);
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::append(const basic_string& s, size_type pos, size_type n) {
  require_writable(__LINE__);
  if (pos > s.size_) impl::raise_string_out_of_range(__LINE__, pos, 0, s.size_);
  replace_unchecked(size_, 0, s.data() + pos, std::min(n, s.size_ - pos));
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::append(size_type n, C c) {
  require_writable(__LINE__);
  check_growth(n, 0);
  if (n == 0) return *this;
  C* d = make_writable(size_ + n, true);
  T::assign(d + size_, n, c);
  size_ += n;
  d[size_] = C();
  return *this;
}

template <class C, class T>
void basic_string<C, T>::push_back_slow(C c) {
  require_writable(__LINE__);
  check_growth(1, 0);
  C* d = make_writable(size_ + 1, true);
  d[size_] = c;
  d[++size_] = C();
}

template <class C, class T>
auto basic_string<C, T>::offset_of(const C* it, std::int32_t line) const -> size_type {
  const auto a = reinterpret_cast<std::uintptr_t>(it);
  const auto d = reinterpret_cast<std::uintptr_t>(data());
  const size_type offset = (a - d) / sizeof(C);
  if (a < d || offset > size_) impl::raise_string_out_of_range(line, offset, 0, size_);
  return offset;
}

template <class C, class T>
auto basic_string<C, T>::insert(const_iterator it, C c) -> iterator {
  require_writable(__LINE__);
  const size_type offset = offset_of(it, __LINE__);
  replace_unchecked(offset, 0, &c, 1);
  return mutable_data() + offset;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::insert(size_type pos, const C* p, size_type n) {
  require_writable(__LINE__);
  if (pos > size_) impl::raise_string_out_of_range(__LINE__, pos, 0, size_);
  replace_unchecked(pos, 0, p, n);
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::replace(size_type pos, size_type n, const basic_string& s,
                                                size_type pos2, size_type m) {
  require_writable(__LINE__);
  if (pos > size_) impl::raise_string_out_of_range(__LINE__, pos, 0, size_);
  if (pos2 > s.size_) impl::raise_string_out_of_range(__LINE__, pos2, 0, s.size_);
  replace_unchecked(pos, std::min(n, size_ - pos), s.data() + pos2, std::min(m, s.size_ - pos2));
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::replace(size_type pos, size_type n, const C* p,
                                                size_type m) {
  require_writable(__LINE__);
  if (pos > size_) impl::raise_string_out_of_range(__LINE__, pos, 0, size_);
  replace_unchecked(pos, std::min(n, size_ - pos), p, m);
  return *this;
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::replace(const_iterator first, const_iterator last,
                                                const C* first2, const C* last2) {
  require_writable(__LINE__);
  const size_type pos = offset_of(first, __LINE__);
  const auto n = static_cast<size_type>(last - first);
  if (n > size_) impl::raise_string_out_of_range(__LINE__, n, 0, size_);
  replace_unchecked(pos, std::min(n, size_ - pos), first2, static_cast<size_type>(last2 - first2));
  return *this;
}

// Replaces the `removed` characters at pos (both checked by the caller) by
// the n characters at p. A source inside this string is read by offset
// after the buffer may have moved; overlaps of source and target are
// resolved as if the source had been copied first.
template <class C, class T>
void basic_string<C, T>::replace_unchecked(size_type pos, size_type removed, const C* p,
                                           size_type n) {
  const bool from_self = inside(p);
  size_type offset = 0;
  if (from_self) {
    offset = static_cast<size_type>(p - data());
    n = std::min(n, size_ - offset);
  }
  check_growth(n, removed);
  if (n == 0) {
    erase_unchecked(pos, removed);
    return;
  }
  const size_type length = size_ - removed + n;
  C* d = make_writable(length, true);
  C* at = d + pos;
  const size_type tail = size_ - pos - removed;
  if (!from_self) {
    if (removed != n) T::move(at + n, at + removed, tail);
    T::copy(at, p, n);
  } else {
    const C* s = d + offset;
    if (n <= removed) {
      T::move(at, s, n);
      if (removed != n) T::move(at + n, at + removed, tail);
    } else {
      T::move(at + n, at + removed, tail);
      if (s + n <= at + removed) {
        T::move(at, s, n);  // the source lies before the moved tail
      } else if (s >= at + removed) {
        T::copy(at, s + (n - removed), n);  // the source moved with the tail
      } else {
        const auto before = static_cast<size_type>(at + removed - s);
        T::move(at, s, before);
        T::copy(at + before, at + n, n - before);
      }
    }
  }
  size_ = length;
  d[length] = C();
}

template <class C, class T>
basic_string<C, T>& basic_string<C, T>::erase(size_type pos, size_type n) {
  require_writable(__LINE__);
  if (pos > size_) impl::raise_string_out_of_range(__LINE__, pos, 0, size_);
  erase_unchecked(pos, std::min(n, size_ - pos));
  return *this;
}

template <class C, class T>
auto basic_string<C, T>::erase(const_iterator first, const_iterator last) -> iterator {
  require_writable(__LINE__);
  const size_type pos = offset_of(first, __LINE__);
  const size_type end = offset_of(last, __LINE__);
  if (end < pos) impl::raise_string_out_of_range(__LINE__, end, pos, size_);
  erase_unchecked(pos, end - pos);
  return begin() + pos;
}

// Removes the n characters at pos (pos + n <= size()). A shared string gets
// a private copy of exactly the remaining length.
template <class C, class T>
void basic_string<C, T>::erase_unchecked(size_type pos, size_type n) {
  if (n == 0) return;
  if (pos + n == size_) {
    truncate(pos);
    return;
  }
  const size_type length = size_ - n;
  if (is_heap() && count().load(std::memory_order_acquire) >= 2) {
    C* shared = buf_.ptr;
    C* d = fresh_private(length);
    T::copy(d, shared, pos);
    T::copy(d + pos, shared + pos + n, length - pos);
    d[length] = C();
    release(shared);
    size_ = length;
    return;
  }
  C* d = mutable_data();
  T::move(d + pos, d + pos + n, length - pos);
  d[length] = C();
  size_ = length;
}

template <class C, class T>
void basic_string<C, T>::clear() {
  require_writable(__LINE__);
  empty_keeping_block();
}

template <class C, class T>
void basic_string<C, T>::resize(size_type n, C c) {
  require_writable(__LINE__);
  if (n >> 63 != 0) impl::raise_string_underflow(__LINE__);
  if (n > size_) {
    append(n - size_, c);
  } else {
    truncate(n);
  }
}

template <class C, class T>
void basic_string<C, T>::resize_uninitialized(size_type n, bool shrink) {
  require_writable(__LINE__);
  if (n >> 63 != 0) impl::raise_string_underflow(__LINE__);
  if (n <= size_) {
    truncate(n);
  } else {
    C* d = make_writable(n, true);
    size_ = n;
    d[n] = C();
  }
  if (shrink && n < share_limit && is_heap() && count().load(std::memory_order_acquire) < 2) {
    C* block = buf_.ptr;
    T::copy(buf_.chars, block, n);
    buf_.chars[n] = C();
    capacity_ = inline_capacity;
    release(block);
  }
}

template <class C, class T>
void basic_string<C, T>::reserve(size_type n) {
  require_writable(__LINE__);
  if (n >> 63 != 0) impl::raise_string_underflow(__LINE__);
  make_writable(n, true);
}

template <class C, class T>
void basic_string<C, T>::swap(basic_string& s) {
  if (&s == this) return;
  if (s.allocator_ != allocator_) {
    require_writable(__LINE__);
    s.require_writable(__LINE__);
    // Both copies are made before either string changes.
    basic_string mine(s, *allocator_);
    basic_string theirs(*this, *s.allocator_);
    std::swap(buf_, mine.buf_);
    std::swap(capacity_, mine.capacity_);
    std::swap(size_, mine.size_);
    std::swap(s.buf_, theirs.buf_);
    std::swap(s.capacity_, theirs.capacity_);
    std::swap(s.size_, theirs.size_);
    return;
  }
  std::swap(buf_, s.buf_);
  std::swap(capacity_, s.capacity_);
  std::swap(size_, s.size_);
}

// ---- Read access and searching ----

template <class C, class T>
basic_string<C, T> basic_string<C, T>::substr(size_type pos, size_type n) const {
  if (pos > size_) impl::raise_string_out_of_range(__LINE__, pos, 0, size_);
  return basic_string(data() + pos, std::min(n, size_ - pos), *allocator_);
}

template <class C, class T>
auto basic_string<C, T>::find(const C* p, size_type pos, size_type n) const noexcept -> size_type {
  if (n == 0) return pos <= size_ ? pos : npos;
  if (pos >= size_ || n > size_ - pos) return npos;
  const C* d = data();
  const C* s = d + pos;
  const C* last = d + (size_ - n);  // the last possible start
  for (;;) {
    s = T::find(s, static_cast<size_type>(last - s) + 1, p[0]);
    if (s == nullptr) return npos;
    // The whole needle again: memcmp of all n is faster than of the n - 1
    // behind the matching first character.
    if (T::compare(s, p, n) == 0) return static_cast<size_type>(s - d);
    if (s == last) return npos;
    ++s;
  }
}

template <class C, class T>
auto basic_string<C, T>::find(C c, size_type pos) const noexcept -> size_type {
  if (pos >= size_) return npos;
  const C* d = data();
  const C* s = T::find(d + pos, size_ - pos, c);
  return s == nullptr ? npos : static_cast<size_type>(s - d);
}

template <class C, class T>
auto basic_string<C, T>::rfind(const C* p, size_type pos, size_type n) const noexcept -> size_type {
  if (n == 0) return std::min(pos, size_);
  if (size_ < n) return npos;
  const C* d = data();
  for (size_type i = std::min(pos, size_ - n);; --i) {
    if (T::eq(d[i], p[0]) && T::compare(d + i + 1, p + 1, n - 1) == 0) return i;
    if (i == 0) return npos;
  }
}

template <class C, class T>
auto basic_string<C, T>::rfind(C c, size_type pos) const noexcept -> size_type {
  return rfind(&c, pos, 1);
}

// The first position from pos (scan_forward) or the last up to pos
// (scan_backward) whose character is (`member`) or is not one of the n
// characters at p.
template <class C, class T>
auto basic_string<C, T>::scan_forward(const C* p, size_type pos, size_type n,
                                      bool member) const noexcept -> size_type {
  const C* d = data();
  for (size_type i = pos; i < size_; ++i) {
    if ((T::find(p, n, d[i]) != nullptr) == member) return i;
  }
  return npos;
}

template <class C, class T>
auto basic_string<C, T>::scan_backward(const C* p, size_type pos, size_type n,
                                       bool member) const noexcept -> size_type {
  if (size_ == 0) return npos;
  const C* d = data();
  for (size_type i = std::min(pos, size_ - 1);; --i) {
    if ((T::find(p, n, d[i]) != nullptr) == member) return i;
    if (i == 0) return npos;
  }
}

// ---- Concatenation ----

template <class C, class T>
basic_string<C, T> impl::concatenate(const C* p1, std::uint64_t n1, const C* p2, std::uint64_t n2) {
  using string_type = basic_string<C, T>;
  constexpr std::uint64_t extra = 4;
  string_type r(concatenation_allocator());
  // A total that does not fit becomes npos, which reserve rejects.
  const std::uint64_t want = n2 > string_type::npos - extra || n1 > string_type::npos - extra - n2
                                 ? string_type::npos
                                 : n1 + n2 + extra;
  if (want > string_type::inline_capacity) r.reserve(want);
  r.append(p1, n1);
  r.append(p2, n2);
  return r;
}

template class basic_string<char>;
template class basic_string<char16_t>;
template string impl::concatenate(const char*, std::uint64_t, const char*, std::uint64_t);
template u16string impl::concatenate(const char16_t*, std::uint64_t, const char16_t*,
                                     std::uint64_t);

}  // namespace zqtc
