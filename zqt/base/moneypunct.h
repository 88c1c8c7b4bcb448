// The monetary punctuation facets of the neutral locale (zqt/base/locale.h):
// zqtc::moneypunct<char, true> (id 4), <char, false> (id 5),
// <char16_t, true> (id 17) and <char16_t, false> (id 18), the international
// and the local variant for each character type.
//
// All four give the same fixed values: decimal point and thousands
// separator a blank, no grouping, no currency symbol, empty signs, no
// fraction digits, and the pattern symbol, sign, none, value for positive
// and negative amounts. The money reader and writer (zqt/base/money_get.h,
// zqt/base/money_put.h) nevertheless follow whatever punctuation facet they
// are given. The facets are immutable and may be used from any thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/locale.h"
#include "zqt/base/string.h"

namespace zqtc {

class money_base {
 public:
  // The parts of a money text, one byte each in a pattern.
  enum part : char { none = 0, space = 1, symbol = 2, sign = 3, value = 4 };
  // Four parts in the order of the text.
  struct pattern {
    char field[4];
  };
};

namespace impl {

// What the local and international variants share: everything but their
// class identity.
template <class CharT>
class moneypunct_common : public locale::facet, public money_base {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using string_type = basic_string<CharT>;

  ~moneypunct_common() override;

  // ' '.
  CharT decimal_point() const { return do_decimal_point(); }
  // ' '.
  CharT thousands_sep() const { return do_thousands_sep(); }
  // The group sizes, nearest the decimal point first, as bytes of a
  // single-byte string on `a`: empty.
  basic_string<char> grouping(allocator& a = allocator::get_default()) const {
    return do_grouping(a);
  }
  // The currency symbol and the signs, on `a`: empty.
  string_type curr_symbol(allocator& a = allocator::get_default()) const {
    return do_curr_symbol(a);
  }
  string_type positive_sign(allocator& a = allocator::get_default()) const {
    return do_positive_sign(a);
  }
  string_type negative_sign(allocator& a = allocator::get_default()) const {
    return do_negative_sign(a);
  }
  // 0.
  std::int32_t frac_digits() const { return do_frac_digits(); }
  // symbol, sign, none, value.
  pattern pos_format() const { return do_pos_format(); }
  pattern neg_format() const { return do_neg_format(); }

 protected:
  moneypunct_common() noexcept = default;

  virtual CharT do_decimal_point() const;
  virtual CharT do_thousands_sep() const;
  virtual basic_string<char> do_grouping(allocator& a) const;
  virtual string_type do_curr_symbol(allocator& a) const;
  virtual string_type do_positive_sign(allocator& a) const;
  virtual string_type do_negative_sign(allocator& a) const;
  virtual std::int32_t do_frac_digits() const;
  virtual pattern do_pos_format() const;
  virtual pattern do_neg_format() const;

 private:
  pattern positive_ = {{symbol, sign, none, value}};
  pattern negative_ = {{symbol, sign, none, value}};
};

extern template class moneypunct_common<char>;
extern template class moneypunct_common<char16_t>;

}  // namespace impl

template <class CharT, bool International = false>
class moneypunct : public impl::moneypunct_common<CharT> {
 public:
  static constexpr bool intl = International;
  static constexpr std::uint64_t id =
      std::is_same_v<CharT, char> ? (International ? 4 : 5) : (International ? 17 : 18);

  moneypunct() noexcept = default;
  ~moneypunct() override = default;
};

}  // namespace zqtc
