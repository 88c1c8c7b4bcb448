// Numeric punctuation facets of the neutral locale (zqt/base/locale.h):
// zqtc::numpunct<char> (id 6) and zqtc::numpunct<char16_t> (id 19).
//
// Numbers are written and read with '.' as decimal point and without digit
// grouping: the grouping is empty for both character types, so the
// thousands separator ',' is never used by the number writer or reader.
// The boolean names are "true" and "false". The facets hold nothing and may
// be used from any thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/locale.h"
#include "zqt/base/string.h"

namespace zqtc {

template <class CharT>
class numpunct : public locale::facet {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using string_type = basic_string<CharT>;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 6 : 19;

  numpunct() noexcept = default;
  ~numpunct() override;

  // '.'.
  CharT decimal_point() const { return do_decimal_point(); }
  // ','.
  CharT thousands_sep() const { return do_thousands_sep(); }
  // The group sizes, nearest the decimal point first, as bytes of a
  // single-byte string (for both character types) on `a`: empty.
  basic_string<char> grouping(allocator& a = allocator::get_default()) const {
    return do_grouping(a);
  }
  // "true" and "false" in the facet's character type, on `a`.
  string_type truename(allocator& a = allocator::get_default()) const { return do_truename(a); }
  string_type falsename(allocator& a = allocator::get_default()) const { return do_falsename(a); }

 protected:
  virtual CharT do_decimal_point() const;
  virtual CharT do_thousands_sep() const;
  virtual basic_string<char> do_grouping(allocator& a) const;
  virtual string_type do_truename(allocator& a) const;
  virtual string_type do_falsename(allocator& a) const;
};

extern template class numpunct<char>;
extern template class numpunct<char16_t>;

}  // namespace zqtc
