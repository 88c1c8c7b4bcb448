// zqtc::basic_istream<char> and zqtc::basic_iostream<char>
// (zqt/base/istream.h): the sentry, unformatted input and line extraction.
// Number extraction is in istream_numbers.cpp.
#include "zqt/base/istream.h"

namespace zqtc {

template <class C, class T>
basic_istream<C, T>::~basic_istream() = default;

template <class C, class T>
bool basic_istream<C, T>::sentry(bool no_skip) {
  iostate bits = ios_base::goodbit;
  if (this->good()) {
    if (basic_ostream<C, T>* tied = this->tie(); tied != nullptr) tied->flush();
    if (!no_skip && (this->flags() & ios_base::skipws) != 0) {
      const ctype<C>& classes = this->ctype_or_raise();
      streambuf_type* buffer = this->rdbuf();
      try {
        for (;;) {
          const int_type c = buffer->sgetc();
          if (T::eq_int_type(c, T::eof())) {
            bits |= ios_base::eofbit;
            break;
          }
          if (!classes.is(ctype_base::space, T::to_char_type(c))) break;
          buffer->sbumpc();
        }
      } catch (...) {
        this->absorb_exception();
      }
    }
  }
  if ((this->rdstate() | bits) == ios_base::goodbit) return true;
  bits |= ios_base::failbit;
  if (this->rdbuf() == nullptr) bits |= ios_base::badbit;
  this->setstate(bits);
  return false;
}

template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::read(C* p, streamsize n) {
  gcount_ = 0;
  if (!sentry(true)) return *this;
  this->guarded([&](iostate& bits) {
    gcount_ = this->rdbuf()->sgetn(p, n);
    if (gcount_ < n) bits |= ios_base::eofbit | ios_base::failbit;
  });
  return *this;
}

template <class C, class T>
typename basic_istream<C, T>::int_type basic_istream<C, T>::get() {
  gcount_ = 0;
  int_type c = T::eof();
  if (!sentry(true)) return c;
  this->guarded([&](iostate& bits) {
    c = this->rdbuf()->sbumpc();
    if (T::eq_int_type(c, T::eof())) {
      bits |= ios_base::eofbit | ios_base::failbit;
    } else {
      gcount_ = 1;
    }
  });
  return c;
}

template <class C, class T>
typename basic_istream<C, T>::int_type basic_istream<C, T>::peek() {
  gcount_ = 0;
  int_type c = T::eof();
  if (!sentry(true)) return c;
  this->guarded([&](iostate& bits) {
    c = this->rdbuf()->sgetc();
    if (T::eq_int_type(c, T::eof())) bits |= ios_base::eofbit;
  });
  return c;
}

template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::operator>>(C& c) {
  if (!sentry(false)) return *this;
  this->guarded([&](iostate& bits) {
    const int_type got = this->rdbuf()->sbumpc();
    if (T::eq_int_type(got, T::eof())) {
      bits |= ios_base::eofbit | ios_base::failbit;
    } else {
      c = T::to_char_type(got);
    }
  });
  return *this;
}

template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::getline(string_type& s, C delim) {
  gcount_ = 0;
  if (!sentry(true)) return *this;
  s.clear();  // a view raises here, before anything is read
  this->guarded([&](iostate& bits) {
    streambuf_type* buffer = this->rdbuf();
    for (;;) {
      const int_type c = buffer->sgetc();
      if (T::eq_int_type(c, T::eof())) {
        bits |= ios_base::eofbit;
        break;
      }
      if (T::eq(T::to_char_type(c), delim)) {
        buffer->sbumpc();
        ++gcount_;
        break;
      }
      const C* run = buffer->gcur_;
      const std::size_t available = static_cast<std::size_t>(buffer->gend_ - run);
      if (available >= 2) {
        const C* stop = T::find(run, available, delim);
        const std::size_t n = stop == nullptr ? available : static_cast<std::size_t>(stop - run);
        s.append(run, n);
        buffer->gcur_ += n;
        gcount_ += static_cast<streamsize>(n);
      } else {
        s.push_back(T::to_char_type(c));
        buffer->sbumpc();
        ++gcount_;
      }
    }
    if (gcount_ == 0) bits |= ios_base::failbit;
  });
  return *this;
}

template <class C, class T>
void basic_istream<C, T>::get_short(std::int16_t& value) {
  std::int32_t wide = value;
  get_number(wide);
  if (wide < INT16_MIN) {
    value = INT16_MIN;
    this->setstate(ios_base::failbit);
  } else if (wide > INT16_MAX) {
    value = INT16_MAX;
    this->setstate(ios_base::failbit);
  } else {
    value = static_cast<std::int16_t>(wide);
  }
}

template <class C, class T>
basic_iostream<C, T>::~basic_iostream() = default;

template class basic_istream<char>;
template class basic_iostream<char>;

}  // namespace zqtc
