// Number insertion of zqtc::basic_ostream<char> (zqt/base/ostream.h): the
// value goes to the num_put facet the stream cached from its locale.
#include "zqt/base/num_put.h"
#include "zqt/base/ostream.h"

namespace zqtc {

template <class C, class T>
template <class V>
basic_ostream<C, T>& basic_ostream<C, T>::put_with_facet(V value) {
  if (!sentry()) return *this;
  const locale::facet* facet = this->num_put_facet();
  if (facet == nullptr) throw_null_pointer(impl::ios_source, 75);
  const C fill = this->fill();
  this->guarded([&](iostate& bits) {
    ostreambuf_iterator<C, T> it(this->rdbuf());
    it = static_cast<const num_put<C>*>(facet)->put(it, *this, fill, value);
    if (it.failed()) {
      bits |= ios_base::badbit;
    } else {
      end_operation(bits);
    }
  });
  return *this;
}

template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_number(std::int32_t value) {
  return put_with_facet(value);
}
template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_number(std::uint32_t value) {
  return put_with_facet(value);
}
template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_number(std::int64_t value) {
  return put_with_facet(value);
}
template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_number(std::uint64_t value) {
  return put_with_facet(value);
}
template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_number(double value) {
  return put_with_facet(value);
}
template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_number(const void* value) {
  return put_with_facet(value);
}
template <class C, class T>
basic_ostream<C, T>& basic_ostream<C, T>::put_number(bool value) {
  return put_with_facet(value);
}

template basic_ostream<char>& basic_ostream<char>::put_number(std::int32_t);
template basic_ostream<char>& basic_ostream<char>::put_number(std::uint32_t);
template basic_ostream<char>& basic_ostream<char>::put_number(std::int64_t);
template basic_ostream<char>& basic_ostream<char>::put_number(std::uint64_t);
template basic_ostream<char>& basic_ostream<char>::put_number(double);
template basic_ostream<char>& basic_ostream<char>::put_number(const void*);
template basic_ostream<char>& basic_ostream<char>::put_number(bool);

}  // namespace zqtc
