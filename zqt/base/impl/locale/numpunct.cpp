// The numeric punctuation facets (zqt/base/numpunct.h).
#include "zqt/base/numpunct.h"

#include <type_traits>

namespace zqtc {

template <class CharT>
numpunct<CharT>::~numpunct() = default;

template <class CharT>
CharT numpunct<CharT>::do_decimal_point() const {
  return CharT('.');
}

template <class CharT>
CharT numpunct<CharT>::do_thousands_sep() const {
  return CharT(',');
}

template <class CharT>
basic_string<char> numpunct<CharT>::do_grouping(allocator& a) const {
  return basic_string<char>(a);
}

template <class CharT>
typename numpunct<CharT>::string_type numpunct<CharT>::do_truename(allocator& a) const {
  if constexpr (std::is_same_v<CharT, char>) {
    return string_type("true", a);
  } else {
    return string_type(u"true", a);
  }
}

template <class CharT>
typename numpunct<CharT>::string_type numpunct<CharT>::do_falsename(allocator& a) const {
  if constexpr (std::is_same_v<CharT, char>) {
    return string_type("false", a);
  } else {
    return string_type(u"false", a);
  }
}

template class numpunct<char>;
template class numpunct<char16_t>;

}  // namespace zqtc
