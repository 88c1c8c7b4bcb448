// zqtc::basic_string: the copy-on-write string of the system, for char
// (zqtc::string) and for 2-byte characters (zqtc::u16string).
//
// The object is 64 bytes: a 40-byte buffer, the capacity, the size and the
// allocator, in that order. The capacity alone tells where the characters
// are:
//   inline_capacity (39; 19 for char16_t)  inline, in the buffer itself;
//   npos                                   a read-only view of outside memory
//                                          (the buffer holds the pointer);
//   anything else (40 or more; 20 or more) a heap block from the string's
//                                          allocator, shared copy-on-write.
// A heap block is an 8-byte reference count (changed only atomically), the
// characters and a terminating zero. Rules this file keeps:
// * Inline and heap strings have a zero at data()[size()]; a view has what
//   its memory has there.
// * A block with count 1 belongs to one string and is written in place; a
//   string whose block is shared gets a private copy before any change.
//   Only strings of the same allocator share a block.
// * Growth: a writable buffer of at least `want` characters keeps the
//   capacity when it suffices, else becomes capacity + capacity/2 + 1 when
//   that reaches `want`, else exactly `want`.
// * A view is never written: every changing operation on a view raises
//   zqtc::rvalue_error (marked V below). Positions beyond the size raise
//   zqtc::out_of_range (marked R). Counts and capacities with the top bit set
//   raise zqtc::underflow_error, lengths that would not fit with the block
//   overhead zqtc::overflow_error. Failures leave the string unchanged and
//   are recorded at source file "zqt/string".
// * Sources may lie inside the target: append, assign, insert and replace
//   give the result of working from an independent copy.
// * The allocator must outlive the string. Two strings that share a block
//   may be used and destroyed on different threads; one string object is not
//   safe for concurrent use.
//
// The members are compiled once, in zqt/impl/string.cpp, for the two
// character types; this header keeps only the short paths inline.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "zqt/base/allocator.h"
#include "zqt/base/char_traits.h"

namespace zqtc {

template <class CharT, class Traits = char_traits<CharT>>
class basic_string {
 public:
  using traits_type = Traits;
  using value_type = CharT;
  using size_type = std::uint64_t;
  using difference_type = std::int64_t;
  using reference = CharT&;
  using const_reference = const CharT&;
  using pointer = CharT*;
  using const_pointer = const CharT*;
  using iterator = CharT*;
  using const_iterator = const CharT*;

  // The position "not found" and the count "to the end".
  static constexpr size_type npos = ~size_type{0};
  // Characters that fit in the object itself (the terminator not counted).
  static constexpr size_type inline_capacity = 40 / sizeof(CharT) - 1;
  // The reference count and the terminator of a heap block, in characters.
  static constexpr size_type block_overhead = 8 / sizeof(CharT) + 1;

  // ---- Construction ----

  // Empty and inline, on the default allocator or on `a`.
  basic_string() noexcept : basic_string(allocator::get_default()) {}
  explicit basic_string(allocator& a) noexcept
      : capacity_(inline_capacity), size_(0), allocator_(&a) {
    buf_.chars[0] = CharT();
  }
  // Empty with room for `capacity` characters: inline below 40 (20), else a
  // private block of exactly that capacity. Underflow for a capacity with
  // the top bit set.
  basic_string(size_type capacity, allocator& a);
  // The zero-terminated `text` (null gives an empty string), assigned to an
  // empty inline string.
  basic_string(const CharT* text, allocator& a = allocator::get_default());
  // The n characters at p, or the range [first, last), in a string of
  // exactly that capacity.
  basic_string(const CharT* p, size_type n, allocator& a = allocator::get_default());
  basic_string(const CharT* first, const CharT* last, allocator& a = allocator::get_default());
  // A copy on s's allocator, or on `a`. A string of 40 (20) characters or
  // more shares s's block when s is no view and uses the same allocator;
  // shorter texts are copied inline; anything else is a deep copy.
  basic_string(const basic_string& s) : basic_string(s, *s.allocator_) {}
  basic_string(const basic_string& s, allocator& a)
      : capacity_(inline_capacity), size_(s.size_), allocator_(&a) {
    if (s.is_view() || s.allocator_ != &a) {
      size_ = 0;
      buf_.chars[0] = CharT();
      init_copy(s.data(), s.size_);
    } else if (s.size_ <= inline_capacity) {
      std::memcpy(&buf_, s.data(), sizeof buf_);
    } else {
      s.count().fetch_add(1, std::memory_order_relaxed);
      buf_.ptr = s.buf_.ptr;
      capacity_ = s.capacity_;
    }
  }
  // Takes over s's text and allocator (a view stays a view); s is left
  // empty and inline.
  basic_string(basic_string&& s) noexcept
      : buf_(s.buf_), capacity_(s.capacity_), size_(s.size_), allocator_(s.allocator_) {
    s.reset_inline();
  }
  // A read-only view of the n characters at p, or of the zero-terminated
  // `text`, on the allocator for views. A null pointer gives an empty view.
  static basic_string view(const CharT* p, size_type n) noexcept;
  static basic_string view(const CharT* text) noexcept;

  ~basic_string() {
    if (is_heap()) release(buf_.ptr);
  }

  // ---- Assignment ----

  // From a string: below 40 (20) characters V, then an inline copy. Longer:
  // same allocator and s no view: V, then s's block is shared. Same
  // allocator and s a view: a view becomes a view of the same memory,
  // anything else gets a deep copy. Another allocator: V, then a deep copy.
  // Assigning a string to itself changes nothing.
  basic_string& operator=(const basic_string& s);
  // Takes over s's block when both use the same allocator and neither is a
  // view; otherwise as the copy assignment. s is left valid.
  basic_string& operator=(basic_string&& s);
  // V. Null empties the string (a private block stays, a shared one is given
  // up); otherwise assign(text, its length).
  basic_string& operator=(const CharT* text);
  // V. The block is given up; the string becomes inline holding c.
  basic_string& operator=(CharT c);
  // V. The n characters at p; when p lies in this string's characters the
  // substring is kept in place (n is cut to the characters present).
  basic_string& assign(const CharT* p, size_type n);
  basic_string& assign(const CharT* text) { return *this = text; }
  basic_string& assign(const basic_string& s) { return *this = s; }
  // V; R on pos against s.size(). The min(n, s.size() - pos) characters of s
  // from pos.
  basic_string& assign(const basic_string& s, size_type pos, size_type n = npos);

  // ---- Appending, inserting, replacing, erasing ----

  // V. The n characters at p (p may lie in this string).
  basic_string& append(const CharT* p, size_type n) {
    const size_type old = size_;
    if (n <= capacity_ - old && !inside(p) && write_in_place([old, p, n](CharT* d) {
          Traits::copy(d + old, p, n);
          d[old + n] = CharT();
        })) {
      size_ = old + n;
      return *this;
    }
    return append_slow(p, n);
  }
  // V. The zero-terminated text; null appends nothing.
  basic_string& append(const CharT* text) {
    return text == nullptr ? *this : append(text, Traits::length(text));
  }
  basic_string& append(const basic_string& s) { return append(s.data(), s.size_); }
  // V; R on pos against s.size(). The min(n, s.size() - pos) characters of s
  // from pos; s may be this string.
  basic_string& append(const basic_string& s, size_type pos, size_type n = npos);
  // V. n copies of c.
  basic_string& append(size_type n, CharT c);
  basic_string& operator+=(const basic_string& s) { return append(s); }
  basic_string& operator+=(const CharT* text) { return append(text); }
  basic_string& operator+=(CharT c) {
    push_back(c);
    return *this;
  }
  // V. Appends c; overflow at a size of 2^64 - 10 (2^64 - 6).
  void push_back(CharT c) {
    const size_type n = size_;
    if (n < capacity_ && write_in_place([n, c](CharT* d) {
          d[n] = c;
          d[n + 1] = CharT();
        })) {
      size_ = n + 1;
      return;
    }
    push_back_slow(c);
  }

  // V; R on the offset of `it` against size(). Inserts c before `it`;
  // returns the position of c in the (now private) buffer.
  iterator insert(const_iterator it, CharT c);
  // V; R on pos against size(). Inserts the n characters at p before pos (p
  // may lie in this string).
  basic_string& insert(size_type pos, const CharT* p, size_type n);
  basic_string& insert(size_type pos, const basic_string& s) {
    return insert(pos, s.data(), s.size_);
  }

  // V; R on pos against size() and on pos2 against s.size(). Replaces the
  // min(n, size() - pos) characters from pos by the min(m, s.size() - pos2)
  // characters of s from pos2; s may be this string.
  basic_string& replace(size_type pos, size_type n, const basic_string& s, size_type pos2 = 0,
                        size_type m = npos);
  // V; R on pos against size(). Replaces the min(n, size() - pos)
  // characters from pos by the m characters at p (p may lie in this string).
  basic_string& replace(size_type pos, size_type n, const CharT* p, size_type m);
  // V; R on the offset of first and on last - first against size().
  // Replaces [first, last) by [first2, last2); an empty source erases.
  basic_string& replace(const_iterator first, const_iterator last, const CharT* first2,
                        const CharT* last2);

  // V; R on pos against size(). Removes min(n, size() - pos) characters. A
  // shared string gets a private copy of exactly the remaining length.
  basic_string& erase(size_type pos = 0, size_type n = npos);
  // V; R on the offsets of first and last against size(). Returns the
  // position of the first character kept, in a private buffer.
  iterator erase(const_iterator first, const_iterator last);
  // V. Empties the string as operator= from a null text does.
  void clear();

  // V; underflow for n with the top bit set. Appends n - size() copies of c
  // or truncates.
  void resize(size_type n, CharT c = CharT());
  // V; underflow for n with the top bit set. Sets the size to n without
  // filling new characters (only the terminator is written). With `shrink`,
  // a text below 40 (20) characters moves back inline and its block is
  // freed.
  void resize_uninitialized(size_type n, bool shrink);
  // V; underflow for n with the top bit set. A private buffer of at least n
  // characters (the growth rule).
  void reserve(size_type n);

  // Exchanges the texts. Same allocator: the representations are exchanged,
  // views included. Different allocators: V on both, then each receives a
  // copy of the other's text on its own allocator.
  void swap(basic_string& s);

  // ---- Read access (never detaches) ----

  size_type size() const noexcept { return size_; }
  size_type length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // inline_capacity, npos for a view, else the block's capacity.
  size_type capacity() const noexcept { return capacity_; }
  // The characters; a view's are the viewed memory.
  const CharT* data() const noexcept { return is_inline() ? buf_.chars : buf_.ptr; }
  // data(); zero-terminated except for a view of memory that is not.
  const CharT* c_str() const noexcept { return data(); }
  allocator& get_allocator() const noexcept { return *allocator_; }
  // The character at i < size() (at size(): the terminator of a non-view).
  const CharT& operator[](size_type i) const noexcept { return data()[i]; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }

  // V. The characters for writing: a shared string first gets a private
  // copy of exactly its size (inline below 40 (20) characters).
  iterator begin() { return writable_in_place() ? mutable_data() : detach_for_write(); }
  iterator end() { return begin() + size_; }

  // Negative, zero or positive as this text sorts before, equal to or after
  // the other: code units compared over the shorter length, then the shorter
  // text first.
  int compare(const basic_string& s) const noexcept { return compare(s.data(), s.size_); }
  int compare(const CharT* p, size_type n) const noexcept {
    const size_type common = size_ < n ? size_ : n;
    const int r = Traits::compare(data(), p, common);
    if (r != 0) return r;
    return size_ < n ? -1 : (size_ > n ? 1 : 0);
  }
  // Against a zero-terminated text; null counts as empty.
  int compare(const CharT* text) const noexcept {
    return compare(text, text == nullptr ? 0 : Traits::length(text));
  }

  bool starts_with(const CharT* p, size_type n) const noexcept {
    return n <= size_ && Traits::compare(data(), p, n) == 0;
  }
  bool starts_with(const basic_string& s) const noexcept { return starts_with(s.data(), s.size_); }
  bool ends_with(const CharT* p, size_type n) const noexcept {
    return n <= size_ && Traits::compare(data() + (size_ - n), p, n) == 0;
  }
  bool ends_with(const basic_string& s) const noexcept { return ends_with(s.data(), s.size_); }

  // R on pos against size(). A new string on this string's allocator
  // holding min(n, size() - pos) characters from pos.
  basic_string substr(size_type pos = 0, size_type n = npos) const;

  // ---- Searching (npos when not found) ----

  // The first start in [pos, size() - n] of the n characters at p; an empty
  // needle is found at pos when pos <= size().
  size_type find(const CharT* p, size_type pos, size_type n) const noexcept;
  size_type find(const basic_string& s, size_type pos = 0) const noexcept {
    return find(s.data(), pos, s.size_);
  }
  size_type find(const CharT* text, size_type pos = 0) const noexcept {
    return find(text, pos, Traits::length(text));
  }
  size_type find(CharT c, size_type pos = 0) const noexcept;
  // The last start at or before min(pos, size() - n); an empty needle gives
  // min(pos, size()).
  size_type rfind(const CharT* p, size_type pos, size_type n) const noexcept;
  size_type rfind(const basic_string& s, size_type pos = npos) const noexcept {
    return rfind(s.data(), pos, s.size_);
  }
  size_type rfind(const CharT* text, size_type pos = npos) const noexcept {
    return rfind(text, pos, Traits::length(text));
  }
  size_type rfind(CharT c, size_type pos = npos) const noexcept;
  // The first position at or after pos (the last at or before pos) whose
  // character is (is not) one of the n characters at p.
  size_type find_first_of(const CharT* p, size_type pos, size_type n) const noexcept {
    return scan_forward(p, pos, n, true);
  }
  size_type find_last_of(const CharT* p, size_type pos, size_type n) const noexcept {
    return scan_backward(p, pos, n, true);
  }
  size_type find_first_not_of(const CharT* p, size_type pos, size_type n) const noexcept {
    return scan_forward(p, pos, n, false);
  }
  size_type find_last_not_of(const CharT* p, size_type pos, size_type n) const noexcept {
    return scan_backward(p, pos, n, false);
  }
  size_type find_first_of(const basic_string& s, size_type pos = 0) const noexcept {
    return find_first_of(s.data(), pos, s.size_);
  }
  size_type find_last_of(const basic_string& s, size_type pos = npos) const noexcept {
    return find_last_of(s.data(), pos, s.size_);
  }
  size_type find_first_not_of(const basic_string& s, size_type pos = 0) const noexcept {
    return find_first_not_of(s.data(), pos, s.size_);
  }
  size_type find_last_not_of(const basic_string& s, size_type pos = npos) const noexcept {
    return find_last_not_of(s.data(), pos, s.size_);
  }

 private:
  // Texts below this length are copied, never shared.
  static constexpr size_type share_limit = inline_capacity + 1;
  static constexpr CharT empty_text[1] = {CharT()};

  struct view_tag {};
  basic_string(view_tag, const CharT* p, size_type n) noexcept;

  bool is_inline() const noexcept { return capacity_ < share_limit; }
  bool is_view() const noexcept { return capacity_ == npos; }
  bool is_heap() const noexcept { return capacity_ - share_limit < npos - share_limit; }

  static std::atomic<std::int64_t>& count_of(CharT* chars) noexcept {
    return *std::launder(reinterpret_cast<std::atomic<std::int64_t>*>(
        reinterpret_cast<unsigned char*>(chars) - sizeof(std::int64_t)));
  }
  std::atomic<std::int64_t>& count() const noexcept { return count_of(buf_.ptr); }
  // Inline, or a heap block nobody else holds.
  bool writable_in_place() const noexcept {
    return is_inline() || (!is_view() && count().load(std::memory_order_acquire) < 2);
  }
  // Calls write(characters) and returns true when the characters may be
  // written in place; returns false without calling it otherwise.
  template <class Write>
  bool write_in_place(const Write& write) noexcept {
    if (is_inline()) {
      write(buf_.chars);
      return true;
    }
    if (is_view()) return false;
    CharT* d = buf_.ptr;
    if (count_of(d).load(std::memory_order_acquire) >= 2) return false;
    write(d);
    return true;
  }
  CharT* mutable_data() noexcept { return is_inline() ? buf_.chars : buf_.ptr; }
  // True when p points at one of this string's characters.
  bool inside(const CharT* p) const noexcept {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const auto d = reinterpret_cast<std::uintptr_t>(data());
    return a >= d && a - d < size_ * sizeof(CharT);
  }
  // Gives up one reference to the block holding `chars`; the last one frees
  // it into this string's allocator.
  void release(CharT* chars) noexcept {
    auto& c = count_of(chars);
    if (c.load(std::memory_order_acquire) == 1 || c.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      allocator::deallocate(*allocator_, reinterpret_cast<unsigned char*>(chars) - 8);
    }
  }
  void reset_inline() noexcept {
    capacity_ = inline_capacity;
    size_ = 0;
    buf_.chars[0] = CharT();
  }

  // Out of line, in zqt/impl/string.cpp.
  void init_copy(const CharT* p, size_type n);
  basic_string& append_slow(const CharT* p, size_type n);
  void push_back_slow(CharT c);
  CharT* detach_for_write();
  void require_writable(std::int32_t line) const;
  [[noreturn]] void raise_rvalue(std::int32_t line) const;
  void check_growth(size_type count, size_type removed) const;
  CharT* make_writable(size_type req, bool keep);
  CharT* allocate_block(size_type capacity) const;
  CharT* new_block(size_type capacity, bool keep);
  CharT* fresh_private(size_type length);
  void detach_exact(size_type length);
  void truncate(size_type n);
  void empty_keeping_block() noexcept;
  void erase_unchecked(size_type pos, size_type n);
  void replace_unchecked(size_type pos, size_type removed, const CharT* p, size_type n);
  void assign_unchecked(const CharT* p, size_type n);
  size_type offset_of(const CharT* it, std::int32_t line) const;
  size_type scan_forward(const CharT* p, size_type pos, size_type n, bool member) const noexcept;
  size_type scan_backward(const CharT* p, size_type pos, size_type n, bool member) const noexcept;

  union storage {
    CharT chars[inline_capacity + 1];  // inline
    CharT* ptr;                        // heap: the block's characters; view: the memory
  };
  storage buf_;
  size_type capacity_;
  size_type size_;
  allocator* allocator_;  // not owned; fixed except by swap
};

using string = basic_string<char>;
using u16string = basic_string<char16_t>;

template <class CharT, class Traits>
void swap(basic_string<CharT, Traits>& a, basic_string<CharT, Traits>& b) {
  a.swap(b);
}

namespace impl {

// The n1 characters at p1 followed by the n2 at p2 in a new string on the
// concatenation allocator (the default allocator of the program): inline
// when n1 + n2 + 4 stays below 40 (20), else reserved for n1 + n2 + 4.
template <class CharT, class Traits>
basic_string<CharT, Traits> concatenate(const CharT* p1, std::uint64_t n1, const CharT* p2,
                                        std::uint64_t n2);

// The allocator of concatenation results: the named child
// "zqt::impl::StringAdd" of the default allocator (the default allocator
// itself in this system), held for the life of the process.
allocator& concatenation_allocator();

// The failures of the strings, raised at source file "zqt/string" and
// `line`: zqtc::rvalue_error with STR = `text`, zqtc::out_of_range with IDX,
// BEG and END, zqtc::underflow_error "zqt::string integer underflow",
// zqtc::overflow_error "zqt::string integer overflow".
[[noreturn]] void raise_string_rvalue(std::int32_t line, const char* text);
[[noreturn]] void raise_string_out_of_range(std::int32_t line, std::uint64_t index,
                                            std::uint64_t begin, std::uint64_t end);
[[noreturn]] void raise_string_underflow(std::int32_t line);
[[noreturn]] void raise_string_overflow(std::int32_t line);

}  // namespace impl

// Concatenation: the result is on the program's default allocator, never on
// an operand's. A null text contributes nothing.
template <class CharT, class Traits>
basic_string<CharT, Traits> operator+(const basic_string<CharT, Traits>& a,
                                      const basic_string<CharT, Traits>& b) {
  return impl::concatenate<CharT, Traits>(a.data(), a.size(), b.data(), b.size());
}
template <class CharT, class Traits>
basic_string<CharT, Traits> operator+(const basic_string<CharT, Traits>& a, const CharT* b) {
  return impl::concatenate<CharT, Traits>(a.data(), a.size(), b,
                                          b == nullptr ? 0 : Traits::length(b));
}
template <class CharT, class Traits>
basic_string<CharT, Traits> operator+(const CharT* a, const basic_string<CharT, Traits>& b) {
  return impl::concatenate<CharT, Traits>(a, a == nullptr ? 0 : Traits::length(a), b.data(),
                                          b.size());
}

template <class CharT, class Traits>
bool operator==(const basic_string<CharT, Traits>& a,
                const basic_string<CharT, Traits>& b) noexcept {
  return a.size() == b.size() && Traits::compare(a.data(), b.data(), a.size()) == 0;
}
template <class CharT, class Traits>
bool operator==(const basic_string<CharT, Traits>& a, const CharT* b) noexcept {
  return a.compare(b) == 0;
}
template <class CharT, class Traits>
std::strong_ordering operator<=>(const basic_string<CharT, Traits>& a,
                                 const basic_string<CharT, Traits>& b) noexcept {
  return a.compare(b) <=> 0;
}
template <class CharT, class Traits>
std::strong_ordering operator<=>(const basic_string<CharT, Traits>& a, const CharT* b) noexcept {
  return a.compare(b) <=> 0;
}

extern template class basic_string<char>;
extern template class basic_string<char16_t>;
extern template string impl::concatenate(const char*, std::uint64_t, const char*, std::uint64_t);
extern template u16string impl::concatenate(const char16_t*, std::uint64_t, const char16_t*,
                                            std::uint64_t);

}  // namespace zqtc
