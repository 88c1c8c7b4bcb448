// The base operations of zqtc::basic_streambuf (zqt/base/streambuf.h),
// compiled for char and char16_t.
#include "zqt/base/streambuf.h"

namespace zqtc {

template <class C, class T>
basic_streambuf<C, T>::~basic_streambuf() = default;

template <class C, class T>
void basic_streambuf<C, T>::imbue(const locale&) {}

template <class C, class T>
basic_streambuf<C, T>* basic_streambuf<C, T>::setbuf(C*, streamsize) {
  return this;
}

template <class C, class T>
streampos basic_streambuf<C, T>::seekoff(off_type, ios_base::seekdir, ios_base::openmode) {
  return streampos(-1);
}

template <class C, class T>
streampos basic_streambuf<C, T>::seekpos(pos_type, ios_base::openmode) {
  return streampos(-1);
}

template <class C, class T>
int basic_streambuf<C, T>::sync() {
  return 0;
}

template <class C, class T>
streamsize basic_streambuf<C, T>::showmanyc() {
  return 0;
}

template <class C, class T>
streamsize basic_streambuf<C, T>::xsgetn(C* s, streamsize n) {
  streamsize done = 0;
  while (done < n) {
    if (gcur_ < gend_) {
      const streamsize available = gend_ - gcur_;
      const streamsize step = available < n - done ? available : n - done;
      T::copy(s + done, gcur_, static_cast<std::size_t>(step));
      gcur_ += step;
      done += step;
      continue;
    }
    const int_type c = uflow();
    if (T::eq_int_type(c, T::eof())) break;
    s[done++] = T::to_char_type(c);
  }
  return done;
}

template <class C, class T>
typename basic_streambuf<C, T>::int_type basic_streambuf<C, T>::underflow() {
  return T::eof();
}

template <class C, class T>
typename basic_streambuf<C, T>::int_type basic_streambuf<C, T>::uflow() {
  if (T::eq_int_type(underflow(), T::eof())) return T::eof();
  return T::to_int_type(*gcur_++);
}

template <class C, class T>
typename basic_streambuf<C, T>::int_type basic_streambuf<C, T>::pbackfail(int_type) {
  return T::eof();
}

template <class C, class T>
streamsize basic_streambuf<C, T>::xsputn(const C* s, streamsize n) {
  streamsize done = 0;
  while (done < n) {
    if (pcur_ < pend_) {
      const streamsize room = pend_ - pcur_;
      const streamsize step = room < n - done ? room : n - done;
      T::copy(pcur_, s + done, static_cast<std::size_t>(step));
      pcur_ += step;
      done += step;
      continue;
    }
    if (T::eq_int_type(overflow(T::to_int_type(s[done])), T::eof())) break;
    ++done;
  }
  return done;
}

template <class C, class T>
typename basic_streambuf<C, T>::int_type basic_streambuf<C, T>::overflow(int_type) {
  return T::eof();
}

template class basic_streambuf<char>;
template class basic_streambuf<char16_t>;

}  // namespace zqtc
