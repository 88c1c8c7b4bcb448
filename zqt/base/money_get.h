// The money reader facets of the neutral locale (zqt/base/locale.h):
// zqtc::money_get<char> (id 8) and zqtc::money_get<char16_t> (id 21).
//
// get reads a money text under the `neg_format` pattern of the selected
// punctuation facet (zqt/base/moneypunct.h) and stores the amount as a
// string of digits in the smallest currency unit: a '-' for a negative
// amount, the integer digits without separators, then exactly
// `frac_digits` fraction digits (zeros when the text has no decimal
// point). Rules this file keeps:
// * Results travel only through `err`: failbit (set alone where reading
//   cannot go on, added where it can) and eofbit (added when the input has
//   ended). Nothing is raised for bad input.
// * The amount is stored only when err ends without failbit; otherwise the
//   caller's string keeps its text. Storing into a read-only string raises
//   zqtc::rvalue_error.
// * Characters are taken only while they fit the pattern; nothing is read
//   past `end`.
// * With a grouping, separators must stand where the grouping puts them
//   (the leftmost group may be shorter); at most 128 separators are
//   accepted, a further one ends the value with failbit.
// * Temporary strings come from the facet's allocator; a failed allocation
//   raises. The facets hold no mutable state; any number of threads may
//   use them.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/ctype.h"
#include "zqt/base/ios_base.h"
#include "zqt/base/locale.h"
#include "zqt/base/moneypunct.h"
#include "zqt/base/streambuf.h"
#include "zqt/base/string.h"

namespace zqtc {

template <class CharT>
class money_get : public locale::facet {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using iter_type = istreambuf_iterator<CharT>;
  using string_type = basic_string<CharT>;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 8 : 21;

  // Builds its temporary strings on `a`, which must outlive the facet.
  explicit money_get(allocator& a) noexcept : allocator_(&a) {}
  ~money_get() override;

  // Reads an amount from [in, end) with the international (`intl`) or
  // local punctuation of `stream`'s locale (showbase makes the currency
  // symbol required); sets bits in `err` (which the caller starts at
  // goodbit) and, on success, stores the amount into `digits`. Returns the
  // iterator after the last character taken. Raises the locale error when
  // the locale lacks the ctype or the moneypunct facet.
  iter_type get(iter_type in, iter_type end, bool intl, ios_base& stream, ios_base::iostate& err,
                string_type& digits) const {
    return do_get(in, end, intl, stream, err, digits);
  }

 protected:
  virtual iter_type do_get(iter_type in, iter_type end, bool intl, ios_base& stream,
                           ios_base::iostate& err, string_type& digits) const;

 private:
  allocator* allocator_;  // for temporary strings
};

namespace impl {

// get with the punctuation `punct` and classification `classes` given
// directly; temporaries on `a`.
template <class CharT>
istreambuf_iterator<CharT> get_money(istreambuf_iterator<CharT> in,
                                     const istreambuf_iterator<CharT>& end,
                                     const moneypunct_common<CharT>& punct,
                                     const ctype<CharT>& classes, bool showbase,
                                     ios_base::iostate& err, basic_string<CharT>& digits,
                                     allocator& a);

// Takes input characters while they equal the characters of `text` from
// position `from` on; true when all of them were matched.
template <class CharT>
bool match_text(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                const basic_string<CharT>& text, std::uint64_t from = 0);

// Reads the value part of a money text: digits (with `separator` between
// groups when `grouping` is not empty), then, after `decimal_point`, the
// fraction digits. Appends the digits to `output`, completed with zeros to
// `frac_digits` fraction digits when there is no decimal point. Returns
// false when the input does not start with a digit. `syntax_ok` becomes
// false when the groups do not fit the grouping, when there are more than
// 128 separators, or when the fraction does not have exactly `frac_digits`
// digits.
template <class CharT>
bool read_money_value(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                      basic_string<CharT>& output, const ctype<CharT>& classes, CharT decimal_point,
                      std::int32_t frac_digits, CharT separator, const basic_string<char>& grouping,
                      bool& syntax_ok);

// True when the digit groups `groups[0..count)` (leftmost first) fit
// `grouping`: the rightmost group has the size of grouping byte 0, the next
// one of byte 1 and so on (the last byte repeating), and the leftmost group
// is no larger than the byte it reaches. No groups, or an empty grouping,
// always fit.
bool groups_fit(const std::uint64_t* groups, std::uint64_t count,
                const basic_string<char>& grouping) noexcept;

}  // namespace impl

extern template class money_get<char>;
extern template class money_get<char16_t>;

}  // namespace zqtc
