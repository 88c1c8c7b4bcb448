// zqtc::basic_stringbuf<char> and the string streams (zqt/base/sstream.h).
#include "zqt/base/sstream.h"

#include <limits>

namespace zqtc {

namespace {

// The smallest capacity a growing text moves to.
constexpr std::uint64_t kMinimumGrowth = 512;

}  // namespace

template <class C, class T>
basic_stringbuf<C, T>::basic_stringbuf(ios_base::openmode mode, allocator& a)
    : text_(a), mode_(mode) {}

template <class C, class T>
basic_stringbuf<C, T>::basic_stringbuf(const string_type& s, ios_base::openmode mode, allocator& a)
    : text_(a), mode_(mode) {
  text_.reserve(s.size());
  text_.assign(s.data(), s.size());
  set_up_areas();
}

template <class C, class T>
basic_stringbuf<C, T>::~basic_stringbuf() = default;

template <class C, class T>
void basic_stringbuf<C, T>::set_up_areas() {
  const auto size = static_cast<streamoff>(text_.size());
  set_up_areas(0, (mode_ & (ios_base::app | ios_base::ate)) != 0 ? size : 0);
}

template <class C, class T>
void basic_stringbuf<C, T>::set_up_areas(streamoff get_offset, streamoff put_offset) {
  C* data = text_.begin();  // private: the put area writes into the block
  C* size_end = data + text_.size();
  if ((mode_ & ios_base::in) != 0) {
    this->setg(data, data + get_offset, size_end);
  } else {
    this->setg(size_end, size_end, size_end);
  }
  if ((mode_ & ios_base::out) != 0) {
    this->setp(data, data + text_.capacity());
    this->pbump(put_offset);
  } else {
    this->setp(nullptr, nullptr);
  }
}

template <class C, class T>
void basic_stringbuf<C, T>::raise_high_water() noexcept {
  C* put = this->pptr();
  if (put <= this->egptr()) return;
  if ((mode_ & ios_base::in) != 0) {
    this->setg(this->eback(), this->gptr(), put);
  } else {
    this->setg(put, put, put);
  }
}

template <class C, class T>
streamoff basic_stringbuf<C, T>::written_length() const noexcept {
  const C* high = this->pptr() > this->egptr() ? this->pptr() : this->egptr();
  return high - this->pbase();
}

template <class C, class T>
bool basic_stringbuf<C, T>::on_foreign_array() const noexcept {
  const C* start = this->pbase() != nullptr ? this->pbase() : this->eback();
  return start != nullptr && start != text_.data();
}

template <class C, class T>
basic_string<C, T> basic_stringbuf<C, T>::str(allocator& a) {
  if (on_foreign_array()) {
    // The text is the caller's array; the buffer goes back to its own
    // (empty) string.
    raise_high_water();
    const C* start = this->pbase() != nullptr ? this->pbase() : this->eback();
    string_type copy(start, static_cast<std::uint64_t>(this->egptr() - start), a);
    set_up_areas();
    return copy;
  }
  if (this->pbase() != nullptr) {
    text_.resize_uninitialized(static_cast<std::uint64_t>(written_length()), true);
  }
  string_type result(a);
  if (&a == &text_.get_allocator()) {
    result.swap(text_);
  } else {
    result.assign(text_.data(), text_.size());
    text_ = static_cast<const C*>(nullptr);
  }
  set_up_areas();
  return result;
}

template <class C, class T>
void basic_stringbuf<C, T>::str(string_type& s) {
  if (on_foreign_array()) {
    raise_high_water();
    const C* start = this->pbase() != nullptr ? this->pbase() : this->eback();
    text_.assign(start, static_cast<std::uint64_t>(this->egptr() - start));
  } else if (this->pbase() != nullptr) {
    text_.resize_uninitialized(static_cast<std::uint64_t>(written_length()), true);
  }
  text_.swap(s);
  if (text_.capacity() == string_type::npos) {
    // A view is never written: the buffer goes on from a copy.
    string_type own(text_.data(), text_.size(), text_.get_allocator());
    text_.swap(own);
  }
  set_up_areas();
}

template <class C, class T>
basic_stringbuf<C, T>* basic_stringbuf<C, T>::setbuf(C* p, streamsize n) {
  if (p == nullptr || n < 0) return this;
  text_ = static_cast<const C*>(nullptr);
  if ((mode_ & ios_base::in) != 0) {
    this->setg(p, p, p + n);
  } else {
    this->setg(p + n, p + n, p + n);
  }
  if ((mode_ & ios_base::out) != 0) this->setp(p, p + n);
  return this;
}

template <class C, class T>
streampos basic_stringbuf<C, T>::seekoff(off_type offset, ios_base::seekdir dir,
                                         ios_base::openmode which) {
  const ios_base::openmode allowed = which & mode_;
  const bool both =
      (allowed & ios_base::in) != 0 && (allowed & ios_base::out) != 0 && dir != ios_base::cur;
  const bool get_only =
      (which & ios_base::in) != 0 && (mode_ & ios_base::in) != 0 && (which & ios_base::out) == 0;
  const bool put_only = (allowed & ios_base::out) != 0 && (which & ios_base::in) == 0;
  C* base = get_only ? this->eback() : this->pbase();
  if (base == nullptr && offset != 0) return streampos(-1);
  if (!both && !get_only && !put_only) return streampos(-1);
  raise_high_water();
  const streamoff high = this->egptr() - base;
  streamoff get_target = offset;
  streamoff put_target = offset;
  if (dir == ios_base::cur) {
    get_target = offset + (this->gptr() - base);
    put_target = offset + (this->pptr() - base);
  } else if (dir == ios_base::end) {
    get_target = put_target = offset + high;
  }
  streamoff result = -1;
  if ((both || get_only) && get_target >= 0 && get_target <= high) {
    this->setg(this->eback(), base + get_target, this->egptr());
    result = get_target;
  }
  if ((both || put_only) && put_target >= 0 && put_target <= high) {
    this->pbump(put_target - (this->pptr() - base));
    result = put_target;
  }
  return streampos(result, 0);
}

template <class C, class T>
streampos basic_stringbuf<C, T>::seekpos(pos_type pos, ios_base::openmode which) {
  const ios_base::openmode allowed = which & mode_;
  C* base = (allowed & ios_base::in) != 0 ? this->eback() : this->pbase();
  const bool readable = (which & ios_base::in) != 0 && (mode_ & ios_base::in) != 0;
  if ((base == nullptr && pos.offset() != 0) || !(readable || (allowed & ios_base::out) != 0)) {
    return streampos(-1);
  }
  raise_high_water();
  const streamoff offset = pos.offset();
  if (offset < 0 || offset > this->egptr() - base) return streampos(-1);
  if ((allowed & ios_base::in) != 0) this->setg(this->eback(), base + offset, this->egptr());
  if ((allowed & ios_base::out) != 0) this->pbump(offset - (this->pptr() - base));
  return pos;
}

template <class C, class T>
streamsize basic_stringbuf<C, T>::showmanyc() {
  if ((mode_ & ios_base::in) == 0) return -1;
  raise_high_water();
  return this->egptr() - this->gptr();
}

template <class C, class T>
typename basic_stringbuf<C, T>::int_type basic_stringbuf<C, T>::underflow() {
  if ((mode_ & ios_base::in) == 0) return T::eof();
  raise_high_water();
  return this->gptr() < this->egptr() ? T::to_int_type(*this->gptr()) : T::eof();
}

template <class C, class T>
typename basic_stringbuf<C, T>::int_type basic_stringbuf<C, T>::pbackfail(int_type c) {
  if (this->gptr() == this->eback()) return T::eof();
  if (T::eq_int_type(c, T::eof())) {
    this->gbump(-1);
    return T::not_eof(c);
  }
  const bool differs = !T::eq(T::to_char_type(c), this->gptr()[-1]);
  if (differs && (mode_ & ios_base::out) == 0) return T::eof();
  this->gbump(-1);
  if (differs) *this->gptr() = T::to_char_type(c);
  return c;
}

template <class C, class T>
typename basic_stringbuf<C, T>::int_type basic_stringbuf<C, T>::overflow(int_type c) {
  if ((mode_ & ios_base::out) == 0) return T::eof();
  if (T::eq_int_type(c, T::eof())) return T::not_eof(c);
  if (this->pptr() < this->epptr()) {
    *this->pptr() = T::to_char_type(c);
    this->pbump(1);
    return c;
  }
  C* start = this->pbase();
  // A caller's array (setbuf) cannot grow.
  if (start != nullptr && text_.empty() && start != text_.data()) return T::eof();
  const std::uint64_t capacity =
      text_.capacity() == string_type::npos ? text_.size() : text_.capacity();
  if ((capacity >> 62) != 0) impl::raise_string_underflow(__LINE__);
  const std::uint64_t grown = capacity * 2 > kMinimumGrowth ? capacity * 2 : kMinimumGrowth;
  if (grown > std::numeric_limits<std::uint64_t>::max() / sizeof(C) - string_type::block_overhead) {
    impl::raise_string_overflow(__LINE__);
  }
  string_type fresh(grown, text_.get_allocator());
  streamoff get_offset = 0;
  streamoff put_offset = 0;
  if (start != nullptr) {
    get_offset = this->gptr() - start;
    put_offset = this->pptr() - start;
    fresh.append(start, static_cast<std::uint64_t>(this->epptr() - start));
  }
  fresh.push_back(T::to_char_type(c));
  text_.swap(fresh);
  set_up_areas((mode_ & ios_base::in) != 0 ? get_offset : 0, put_offset + 1);
  return c;
}

template class basic_stringbuf<char>;

template <class C, class T>
basic_stringstream<C, T>::~basic_stringstream() = default;
template <class C, class T>
basic_ostringstream<C, T>::~basic_ostringstream() = default;

template class basic_stringstream<char>;
template class basic_ostringstream<char>;

}  // namespace zqtc
