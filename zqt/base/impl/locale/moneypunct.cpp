// The monetary punctuation facets (zqt/base/moneypunct.h).
#include "zqt/base/moneypunct.h"

namespace zqtc::impl {

template <class CharT>
moneypunct_common<CharT>::~moneypunct_common() = default;

template <class CharT>
CharT moneypunct_common<CharT>::do_decimal_point() const {
  return CharT(' ');
}

template <class CharT>
CharT moneypunct_common<CharT>::do_thousands_sep() const {
  return CharT(' ');
}

template <class CharT>
basic_string<char> moneypunct_common<CharT>::do_grouping(allocator& a) const {
  return basic_string<char>(a);
}

template <class CharT>
auto moneypunct_common<CharT>::do_curr_symbol(allocator& a) const -> string_type {
  return string_type(a);
}

template <class CharT>
auto moneypunct_common<CharT>::do_positive_sign(allocator& a) const -> string_type {
  return string_type(a);
}

template <class CharT>
auto moneypunct_common<CharT>::do_negative_sign(allocator& a) const -> string_type {
  return string_type(a);
}

template <class CharT>
std::int32_t moneypunct_common<CharT>::do_frac_digits() const {
  return 0;
}

template <class CharT>
money_base::pattern moneypunct_common<CharT>::do_pos_format() const {
  return positive_;
}

template <class CharT>
money_base::pattern moneypunct_common<CharT>::do_neg_format() const {
  return negative_;
}

template class moneypunct_common<char>;
template class moneypunct_common<char16_t>;

}  // namespace zqtc::impl
