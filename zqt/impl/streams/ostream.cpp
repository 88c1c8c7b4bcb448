// zqtc::basic_ostream<char> (zqt/base/ostream.h): the sentry, unformatted
// output, padded text insertion and the unitbuf step. Number insertion is in
// ostream_numbers.cpp.
#include "zqt/base/ostream.h"

namespace zqtc {

template <class C, class T>
basic_ostream<C, T>::~basic_ostream() = default;

template <class C, class T>
bool basic_ostream<C, T>::sentry() {
  if (this->good()) {
    if (basic_ostream* tied = this->tie(); tied != nullptr) tied->flush();
    return true;
  }
  this->setstate(this->rdbuf() == nullptr ? ios_base::failbit | ios_base::badbit
                                          : ios_base::failbit);
  return false;
}

template <class C, class T>
void basic_ostream<C, T>::end_operation(iostate& bits) {
  if ((this->flags() & ios_base::unitbuf) != 0 && this->rdbuf()->pubsync() == -1) {
    bits |= ios_base::badbit;
  }
}

template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put(C c) {
  if (!sentry()) return *this;
  this->guarded([&](iostate& bits) {
    if (T::eq_int_type(this->rdbuf()->sputc(c), T::eof())) {
      bits |= ios_base::badbit;
    } else {
      end_operation(bits);
    }
  });
  return *this;
}

template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::write(const C* p, streamsize n) {
  if (!sentry()) return *this;
  this->guarded([&](iostate& bits) {
    if (this->rdbuf()->sputn(p, n) < n) {
      bits |= ios_base::badbit;
    } else {
      end_operation(bits);
    }
  });
  return *this;
}

template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::flush() {
  if (this->rdbuf() == nullptr) return *this;
  this->guarded([&](iostate& bits) {
    if (this->rdbuf()->pubsync() == -1) bits |= ios_base::badbit;
  });
  return *this;
}

template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::insert(const C* p, streamsize n) {
  if (!sentry()) return *this;
  const streamsize pad = this->width() - n;
  // The fill needs the ctype facet; its absence is the caller's error, not
  // the buffer's, so it is asked for outside the funnel.
  const C fill = pad > 0 ? this->fill() : C();
  this->guarded([&](iostate& bits) {
    streambuf_type* buffer = this->rdbuf();
    const auto put_fill = [&] {
      for (streamsize i = 0; i < pad; ++i) {
        if (T::eq_int_type(buffer->sputc(fill), T::eof())) return false;
      }
      return true;
    };
    const bool pad_right = (this->flags() & ios_base::adjustfield) == ios_base::left;
    if (pad <= 0) {
      if (buffer->sputn(p, n) < n) bits |= ios_base::badbit;
    } else if (!pad_right) {
      if (!put_fill() || buffer->sputn(p, n) < n) bits |= ios_base::badbit;
    } else {
      if (buffer->sputn(p, n) < n || !put_fill()) bits |= ios_base::badbit;
    }
    if (this->width() != 0) this->width(0);
    end_operation(bits);
  });
  return *this;
}

template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::operator<<(const C* text) {
  if (text == nullptr) {
    this->setstate(ios_base::badbit);
    return *this;
  }
  return insert(text, static_cast<streamsize>(T::length(text)));
}

template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_short(std::int16_t value) {
  const ios_base::fmtflags base = this->flags() & ios_base::basefield;
  if (base == ios_base::oct || base == ios_base::hex) {
    return put_number(static_cast<std::int32_t>(static_cast<std::uint16_t>(value)));
  }
  return put_number(static_cast<std::int32_t>(value));
}

template class basic_ostream<char>;

}  // namespace zqtc
