// Number extraction of zqtc::basic_istream<char> (zqt/base/istream.h): the
// num_get facet the stream cached from its locale reads the value.
#include "zqt/base/istream.h"
#include "zqt/base/num_get.h"

namespace zqtc {

template <class C, class T>
template <class V>
basic_istream<C, T>& basic_istream<C, T>::get_with_facet(V& value) {
  if (!sentry(false)) return *this;
  const locale::facet* facet = this->num_get_facet();
  if (facet == nullptr) throw_null_pointer(impl::ios_source, 75);
  this->guarded([&](iostate& bits) {
    static_cast<const num_get<C>*>(facet)->get(istreambuf_iterator<C, T>(this->rdbuf()),
                                               istreambuf_iterator<C, T>(), *this, bits, value);
  });
  return *this;
}

template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(std::int32_t& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(std::uint16_t& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(std::uint32_t& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(std::int64_t& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(std::uint64_t& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(double& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(float& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(void*& value) {
  return get_with_facet(value);
}
template <class C, class T>
basic_istream<C, T>& basic_istream<C, T>::get_number(bool& value) {
  return get_with_facet(value);
}

template basic_istream<char>& basic_istream<char>::get_number(std::int32_t&);
template basic_istream<char>& basic_istream<char>::get_number(std::uint16_t&);
template basic_istream<char>& basic_istream<char>::get_number(std::uint32_t&);
template basic_istream<char>& basic_istream<char>::get_number(std::int64_t&);
template basic_istream<char>& basic_istream<char>::get_number(std::uint64_t&);
template basic_istream<char>& basic_istream<char>::get_number(double&);
template basic_istream<char>& basic_istream<char>::get_number(float&);
template basic_istream<char>& basic_istream<char>::get_number(void*&);
template basic_istream<char>& basic_istream<char>::get_number(bool&);

}  // namespace zqtc
