// zqtc::ios_base, zqtc::basic_ios<char> and the format saver
// (zqt/base/ios_base.h, zqt/base/ios.h).
#include "zqt/base/ios.h"

#include <exception>

#include "zqt/base/zqt_except.h"

namespace zqtc {

// ---- ios_base ----

ios_base::~ios_base() = default;

void ios_base::init() noexcept {
  precision_ = 6;
  width_ = 0;
  flags_ = skipws | dec;
  locale_ = locale();
}

// ---- basic_ios ----

template <class C, class T>
basic_ios<C, T>::~basic_ios() = default;

template <class C, class T>
void basic_ios<C, T>::clear(iostate state) {
  if (buffer_ == nullptr) state |= badbit;
  state_ = state;
  if ((state & exceptions_) != 0) throw_ios_failure(impl::ios_source, 206, "basic_ios::clear");
}

template <class C, class T>
void basic_ios<C, T>::init(streambuf_type* buffer, iostate mask) {
  ios_base::init();
  const locale loc = getloc();
  using ids = impl::stream_facet_ids<C>;
  ctype_ = static_cast<const ctype<C>*>(has_facet(loc, ids::ctype));
  num_put_ = has_facet(loc, ids::num_put);
  num_get_ = has_facet(loc, ids::num_get);
  fill_ = C();
  fill_set_ = false;
  tie_ = nullptr;
  exceptions_ = mask;
  buffer_ = buffer;
  if (buffer == nullptr) {
    state_ = badbit;
    if (mask != 0) {
      throw_ios_failure(impl::ios_source, 664, "zqt::basic_ios<Char,Traits>::init invalid buffer");
    }
    return;
  }
  state_ = goodbit;
}

template <class C, class T>
const ctype<C>& basic_ios<C, T>::ctype_or_raise() const {
  if (ctype_ == nullptr) throw_null_pointer(impl::ios_source, 75);
  return *ctype_;
}

template <class C, class T>
void basic_ios<C, T>::init_fill() const {
  fill_ = ctype_or_raise().widen(' ');
  fill_set_ = true;
}

template <class C, class T>
void basic_ios<C, T>::absorb_exception() {
  try {
    throw;
  } catch (const exception& e) {
    state_ |= badbit;
    if ((exceptions_ & badbit) != 0) throw;
    e.caught();
  } catch (const std::exception&) {
    state_ |= badbit;
    if ((exceptions_ & badbit) != 0) throw;
  }
}

template class basic_ios<char>;

// ---- Format saver ----

ios_format_saver::~ios_format_saver() {
  stream_.fill(fill_);
  stream_.width(width_);
  stream_.precision(precision_);
  stream_.flags(flags_);
  stream_.set_mask_quietly(mask_);
}

}  // namespace zqtc
