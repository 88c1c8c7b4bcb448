#include "zqt/base/fstream.h"

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "platform/file.h"
#include "platform/stream_file.h"

namespace zqtc {

namespace {

// The access kind of an open mode (fstream.h has the table), or false.
bool accessOf(ios_base::openmode mode, platform::stream_file_access& access, bool& sync) {
  constexpr ios_base::openmode through = basic_filebuf<char>::write_through;
  const ios_base::openmode m = mode & ~(ios_base::ate | ios_base::binary);
  sync = false;
  if (m == ios_base::in) {
    access = platform::stream_file_access::read;
  } else if (m == ios_base::out || m == (ios_base::out | ios_base::trunc)) {
    access = platform::stream_file_access::write;
  } else if (m == (ios_base::out | ios_base::app) || m == ios_base::app) {
    access = platform::stream_file_access::append;
  } else if (m == (ios_base::in | ios_base::out)) {
    access = platform::stream_file_access::read_write;
  } else if (m == (ios_base::in | ios_base::out | ios_base::trunc)) {
    access = platform::stream_file_access::read_write_truncate;
  } else if (m == (ios_base::out | through)) {
    access = platform::stream_file_access::write;
    sync = true;
  } else {
    return false;
  }
  return true;
}

constexpr std::size_t default_internal_size() { return 4096; }

}  // namespace

template <class C, class T>
basic_filebuf<C, T>::basic_filebuf(allocator& a) : allocator_(&a) {
  // A locale without the facet leaves it null: no conversion.
  if (const facet_type* facet = has_facet<facet_type>(this->getloc())) take_facet(*facet);
}

template <class C, class T>
void basic_filebuf<C, T>::take_facet(const facet_type& facet) noexcept {
  facet_ = &facet;
  const int encoding = facet.encoding();
  constant_width_ = encoding > 0;
  width_ = encoding > 0 ? encoding : 1;
  max_width_ = facet.max_length() > 0 ? facet.max_length() : 1;
  no_conversion_ = facet.always_noconv();
}

template <class C, class T>
basic_filebuf<C, T>::~basic_filebuf() {
  close();
  free_buffers();
}

template <class C, class T>
void basic_filebuf<C, T>::imbue(const locale& loc) {
  if (input_ || output_ || error_) return;
  take_facet(use_facet<facet_type>(loc));
}

template <class C, class T>
basic_streambuf<C, T>* basic_filebuf<C, T>::setbuf(C* p, streamsize n) {
  if (input_ || output_ || error_ || internal_ != nullptr) return this;
  const std::size_t size = n < 1 ? 1 : static_cast<std::size_t>(n);
  if (p == nullptr) {
    internal_ = static_cast<C*>(allocator::allocate(*allocator_, size * sizeof(C)));
    internal_owned_ = true;
  } else {
    internal_ = p;
    internal_owned_ = false;
  }
  internal_size_ = size;
  const std::size_t external = size * static_cast<std::size_t>(width_);
  external_size_ = external < static_cast<std::size_t>(max_width_)
                       ? static_cast<std::size_t>(max_width_)
                       : external;
  external_ = static_cast<char*>(allocator::allocate(*allocator_, external_size_));
  converted_ = data_end_ = external_;
  return this;
}

template <class C, class T>
basic_filebuf<C, T>* basic_filebuf<C, T>::open(const char* name, ios_base::openmode mode) {
  if (file_.is_open() || name == nullptr) return nullptr;
  platform::stream_file_access access;
  bool sync;
  if (!accessOf(mode, access, sync)) return nullptr;
  platform::file_descriptor file;
  bool regular = false;
  if (platform::open_stream_file(name, access, sync, &file, &regular) != 0) return nullptr;
  if ((mode & ios_base::ate) != 0 && regular) {
    std::int64_t position;
    if (platform::seek_file(file, 0, platform::seek_origin::end, &position) != 0) return nullptr;
  }
  file_ = std::move(file);
  regular_ = regular;
  mode_ = mode;
  return this;
}

template <class C, class T>
basic_filebuf<C, T>* basic_filebuf<C, T>::close() {
  bool ok = file_.is_open();
  if (output_) {
    try {
      ok = flush_output() && write_unshift() && ok;
    } catch (...) {
      ok = false;
    }
  } else {
    release_window();
  }
  if (file_.is_open() && file_.close() != 0) ok = false;
  clear_modes();
  error_ = false;
  state_ = end_state_ = 0;
  mode_ = 0;
  regular_ = false;
  return ok ? this : nullptr;
}

template <class C, class T>
bool basic_filebuf<C, T>::allocate_buffers() {
  if (internal_ != nullptr) return true;
  const std::uint64_t page = platform::page_size();
  const std::size_t size =
      page == 0 ? default_internal_size() : static_cast<std::size_t>(page * ((page + 4095) / page));
  try {
    setbuf(nullptr, static_cast<streamsize>(size));
  } catch (...) {
    free_buffers();
    return false;
  }
  return true;
}

template <class C, class T>
void basic_filebuf<C, T>::free_buffers() noexcept {
  if (internal_owned_ && internal_ != nullptr) allocator::deallocate(*allocator_, internal_);
  if (external_ != nullptr) allocator::deallocate(*allocator_, external_);
  internal_ = nullptr;
  internal_owned_ = false;
  internal_size_ = 0;
  external_ = converted_ = data_end_ = nullptr;
  external_size_ = 0;
}

template <class C, class T>
bool basic_filebuf<C, T>::enter_input() {
  if (!file_.is_open() || (mode_ & ios_base::in) == 0 || output_ || error_) return false;
  if (!allocate_buffers()) return false;
  converted_ = data_end_ = external_;
  end_state_ = state_;
  input_ = true;
  return true;
}

template <class C, class T>
bool basic_filebuf<C, T>::enter_output() {
  if (!file_.is_open() || (mode_ & (ios_base::out | ios_base::app)) == 0 || input_ || error_) {
    return false;
  }
  if (!allocate_buffers()) return false;
  if ((mode_ & ios_base::app) != 0) state_ = 0;
  // One slot short, so that overflow can always store its character.
  this->setp(internal_, internal_ + internal_size_ - 1);
  output_ = true;
  return true;
}

template <class C, class T>
void basic_filebuf<C, T>::leave_putback() noexcept {
  if (!putback_) return;
  this->setg(saved_begin_, saved_current_, saved_end_);
  putback_ = false;
}

template <class C, class T>
void basic_filebuf<C, T>::release_window() noexcept {
  if (window_ == nullptr) return;
  (void)platform::unmap_view(window_, window_length_);
  window_ = nullptr;
  window_length_ = 0;
  window_offset_ = 0;
}

template <class C, class T>
std::int64_t basic_filebuf<C, T>::file_position() const noexcept {
  std::int64_t position = -1;
  if (platform::seek_file(file_, 0, platform::seek_origin::current, &position) != 0) return -1;
  return position;
}

template <class C, class T>
bool basic_filebuf<C, T>::map_window() {
  if constexpr (!std::is_same_v<C, char>) {
    return false;
  } else {
    release_window();
    const std::int64_t position = file_position();
    std::uint64_t size = 0;
    if (position < 0 || platform::mapped_file_size(file_, &size) != 0) return false;
    const auto at = static_cast<std::uint64_t>(position);
    if (at >= size) return false;
    const std::uint64_t page = platform::page_size();
    const std::uint64_t start = page == 0 ? at : at / page * page;
    const std::uint64_t length = size - start < window_limit ? size - start : window_limit;
    void* base = nullptr;
    if (platform::map_view(file_, platform::mapping_access::read, false, start, length, &base) !=
        0) {
      return false;
    }
    std::int64_t moved;
    if (platform::seek_file(file_, static_cast<std::int64_t>(start + length),
                            platform::seek_origin::start, &moved) != 0) {
      (void)platform::unmap_view(base, length);
      return false;
    }
    window_ = base;
    window_length_ = length;
    window_offset_ = start;
    char* bytes = static_cast<char*>(base);
    this->setg(bytes, bytes + (at - start), bytes + length);
    return true;
  }
}

template <class C, class T>
typename basic_filebuf<C, T>::int_type basic_filebuf<C, T>::deliver_external() noexcept {
  // Without conversion the bytes read are the characters.
  if constexpr (std::is_same_v<C, char>) {
    converted_ = data_end_;
    this->setg(external_, external_, data_end_);
    return T::to_int_type(*this->gptr());
  } else {
    enter_error();
    return T::eof();
  }
}

template <class C, class T>
typename basic_filebuf<C, T>::int_type basic_filebuf<C, T>::underflow() {
  if (putback_) {
    leave_putback();
    if (this->gptr() < this->egptr()) return T::to_int_type(*this->gptr());
  }
  if (!input_ && !enter_input()) return T::eof();
  if (no_conversion_ && regular_ && (mode_ & ios_base::binary) != 0 && map_window()) {
    return T::to_int_type(*this->gptr());
  }
  release_window();
  // Unconverted bytes move to the front; more are read behind them.
  const std::size_t pending = static_cast<std::size_t>(data_end_ - converted_);
  if (pending > 0 && converted_ != external_) std::memmove(external_, converted_, pending);
  converted_ = external_;
  data_end_ = external_ + pending;
  for (;;) {
    std::size_t got = 0;
    if (data_end_ < external_ + external_size_) {
      if (platform::read_some(file_.get(), data_end_,
                              static_cast<std::size_t>(external_ + external_size_ - data_end_),
                              &got) != 0) {
        enter_error();
        return T::eof();
      }
      data_end_ += got;
    }
    if (data_end_ == external_) {
      this->setg(nullptr, nullptr, nullptr);
      return T::eof();
    }
    if (no_conversion_ || facet_ == nullptr) {
      return deliver_external();
    }
    end_state_ = state_;
    const char* from_next = external_;
    C* to_next = internal_;
    const codecvt_base::result r = facet_->in(state_, external_, data_end_, from_next, internal_,
                                              internal_ + internal_size_, to_next);
    if (r == codecvt_base::noconv) {
      return deliver_external();
    }
    if (r == codecvt_base::error) {
      enter_error();
      return T::eof();
    }
    const auto consumed = static_cast<std::size_t>(from_next - external_);
    const auto produced = static_cast<std::size_t>(to_next - internal_);
    if (produced == 0) {
      // A character split over reads: read on, unless more bytes are
      // pending than any character takes, or the file has ended.
      if (static_cast<std::size_t>(data_end_ - external_) > static_cast<std::size_t>(max_width_) ||
          got == 0) {
        enter_error();
        return T::eof();
      }
      continue;
    }
    if (constant_width_ && produced * static_cast<std::size_t>(width_) != consumed) {
      enter_error();
      return T::eof();
    }
    converted_ = const_cast<char*>(from_next);
    this->setg(internal_, internal_, to_next);
    return T::to_int_type(*this->gptr());
  }
}

template <class C, class T>
typename basic_filebuf<C, T>::int_type basic_filebuf<C, T>::pbackfail(int_type c) {
  if (!input_) return T::eof();
  const bool is_eof = T::eq_int_type(c, T::eof());
  if (this->eback() < this->gptr() &&
      (is_eof || T::eq(T::to_char_type(c), this->gptr()[-1]) || window_ == nullptr)) {
    this->gbump(-1);
    if (is_eof || T::eq(T::to_char_type(c), *this->gptr())) return T::to_int_type(*this->gptr());
    *this->gptr() = T::to_char_type(c);
    return c;
  }
  if (is_eof) return T::eof();
  C* current;
  if (!putback_) {
    saved_begin_ = this->eback();
    saved_current_ = this->gptr();
    saved_end_ = this->egptr();
    putback_ = true;
    current = putback_area_ + putback_size - 1;
    this->setg(current, current, putback_area_ + putback_size);
  } else {
    if (this->eback() == putback_area_) return T::eof();
    current = this->eback() - 1;
    this->setg(current, current, this->egptr());
  }
  *current = T::to_char_type(c);
  return c;
}

template <class C, class T>
bool basic_filebuf<C, T>::write_bytes(const char* data, std::size_t size) noexcept {
  if (size == 0) return true;
  return platform::write_fully(file_.get(), data, size) == 0;
}

template <class C, class T>
bool basic_filebuf<C, T>::flush_output() {
  const C* from = this->pbase();
  const C* const end = this->pptr();
  this->setp(internal_, internal_ + internal_size_ - 1);
  if (no_conversion_ || facet_ == nullptr) {
    if constexpr (std::is_same_v<C, char>) {
      return write_bytes(from, static_cast<std::size_t>(end - from));
    } else {
      return false;
    }
  }
  while (from < end) {
    const C* from_next = from;
    char* to_next = external_;
    const codecvt_base::result r =
        facet_->out(state_, from, end, from_next, external_, external_ + external_size_, to_next);
    if (r == codecvt_base::noconv) {
      if constexpr (std::is_same_v<C, char>) {
        return write_bytes(from, static_cast<std::size_t>(end - from));
      } else {
        return false;
      }
    }
    if (r == codecvt_base::error) return false;
    if (from_next == from && to_next == external_) return false;
    if (!write_bytes(external_, static_cast<std::size_t>(to_next - external_))) return false;
    from = from_next;
  }
  return true;
}

template <class C, class T>
bool basic_filebuf<C, T>::write_unshift() {
  if (constant_width_ || facet_ == nullptr || no_conversion_ || external_ == nullptr) return true;
  char* to_next = external_;
  const codecvt_base::result r =
      facet_->unshift(state_, external_, external_ + external_size_, to_next);
  if (r == codecvt_base::error) return false;
  return write_bytes(external_, static_cast<std::size_t>(to_next - external_));
}

template <class C, class T>
typename basic_filebuf<C, T>::int_type basic_filebuf<C, T>::overflow(int_type c) {
  if (!output_ && !enter_output()) return T::eof();
  const bool is_eof = T::eq_int_type(c, T::eof());
  if (!is_eof) {
    // The reserved last slot.
    *this->pptr() = T::to_char_type(c);
    this->pbump(1);
  }
  if (!flush_output()) {
    enter_error();
    return T::eof();
  }
  return is_eof ? T::not_eof(c) : c;
}

template <class C, class T>
int basic_filebuf<C, T>::sync() {
  if (output_ && T::eq_int_type(overflow(T::eof()), T::eof())) return -1;
  return 0;
}

template <class C, class T>
streamsize basic_filebuf<C, T>::showmanyc() {
  if (!file_.is_open() || output_ || error_) return -1;
  if (putback_) return static_cast<streamsize>(this->egptr() - this->gptr());
  if (!constant_width_) return 0;
  std::uint64_t size = 0;
  const std::int64_t position = file_position();
  if (position < 0 || platform::mapped_file_size(file_, &size) != 0) return 0;
  if (static_cast<std::uint64_t>(position) >= size) return 0;
  return static_cast<streamsize>(size - static_cast<std::uint64_t>(position)) / width_;
}

template <class C, class T>
void basic_filebuf<C, T>::enter_error() noexcept {
  release_window();
  input_ = output_ = putback_ = false;
  error_ = true;
  this->setg(nullptr, nullptr, nullptr);
  this->setp(nullptr, nullptr);
}

template <class C, class T>
void basic_filebuf<C, T>::clear_modes() noexcept {
  release_window();
  input_ = output_ = putback_ = false;
  this->setg(nullptr, nullptr, nullptr);
  this->setp(nullptr, nullptr);
  converted_ = data_end_ = external_;
}

template <class C, class T>
streampos basic_filebuf<C, T>::seekoff(off_type offset, ios_base::seekdir dir, ios_base::openmode) {
  const streampos invalid(-1);
  if (!file_.is_open()) return invalid;
  if (!constant_width_ && offset != 0) return invalid;
  error_ = false;
  if (output_) {
    if (!flush_output()) return invalid;
    if ((dir != ios_base::cur || (constant_width_ && offset != 0)) && !write_unshift()) {
      return invalid;
    }
  }
  leave_putback();
  std::int64_t position = 0;
  if (dir == ios_base::cur && input_) {
    const std::int64_t at = file_position();
    if (at < 0) return invalid;
    std::int64_t logical;
    const auto undelivered = static_cast<std::int64_t>(this->egptr() - this->gptr());
    if (window_ != nullptr || no_conversion_) {
      logical = at - undelivered;
    } else if (constant_width_) {
      logical = at - static_cast<std::int64_t>(data_end_ - converted_) - undelivered * width_;
    } else {
      std::int32_t state = end_state_;
      const int delivered = facet_->length(state, external_, data_end_,
                                           static_cast<std::size_t>(this->gptr() - this->eback()));
      logical = at - static_cast<std::int64_t>(data_end_ - external_) + delivered;
    }
    if (offset == 0) return streampos(logical, state_);
    if (platform::seek_file(file_, logical + offset * width_, platform::seek_origin::start,
                            &position) != 0) {
      return invalid;
    }
  } else {
    const platform::seek_origin origin = dir == ios_base::beg   ? platform::seek_origin::start
                                         : dir == ios_base::cur ? platform::seek_origin::current
                                                                : platform::seek_origin::end;
    if (platform::seek_file(file_, offset * width_, origin, &position) != 0) return invalid;
  }
  clear_modes();
  return streampos(position, 0);
}

template <class C, class T>
streampos basic_filebuf<C, T>::seekpos(pos_type pos, ios_base::openmode) {
  const streampos invalid(-1);
  if (!file_.is_open()) return invalid;
  error_ = false;
  if (output_ && (!flush_output() || !write_unshift())) return invalid;
  leave_putback();
  std::int64_t position = 0;
  if (pos.offset() == -1 ||
      platform::seek_file(file_, pos.offset(), platform::seek_origin::start, &position) != 0) {
    return invalid;
  }
  state_ = pos.state();
  clear_modes();
  return streampos(position, state_);
}

template <class C, class T>
basic_fstream<C, T>::~basic_fstream() = default;

template class basic_filebuf<char>;
template class basic_fstream<char>;

}  // namespace zqtc
