// The money writer facets of the neutral locale (zqt/base/locale.h):
// zqtc::money_put<char> (id 9) and zqtc::money_put<char16_t> (id 22).
//
// An amount is a string of digits in the smallest currency unit (an
// optional leading '-', then decimal digits, no decimal point). put writes
// it under the four-part pattern of the selected punctuation facet
// (zqt/base/moneypunct.h): `neg_format` for a negative amount, else
// `pos_format`. Rules this file keeps:
// * Only the leading run of digits counts; what follows it is ignored. An
//   empty amount, or one without leading digits, writes nothing.
// * The last `frac_digits` digits follow the decimal point; fewer digits
//   than that are completed with zeros ("0.05"). Digits left of the point
//   are grouped as the facet's grouping says.
// * The currency symbol is written only under showbase. The first
//   character of the sign stands at the pattern's sign part, the rest of it
//   after the whole text.
// * The field is padded with the fill character to the stream's width:
//   before the text by default and under `right`, after it under `left`,
//   at the first `none` or `space` part when the adjustment is exactly
//   `internal`. The width counts every character written and is left as it
//   is.
// * Nothing is reported: once the buffer refuses a character the iterator
//   drops the rest. Temporary strings come from the facet's allocator; a
//   failed allocation raises.
// * The facets hold no mutable state; any number of threads may use them.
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
class money_put : public locale::facet {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using iter_type = ostreambuf_iterator<CharT>;
  using string_type = basic_string<CharT>;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 9 : 22;

  // Builds its temporary strings on `a`, which must outlive the facet.
  explicit money_put(allocator& a) noexcept : allocator_(&a) {}
  ~money_put() override;

  // Writes the amount `digits` to `out` with the international (`intl`) or
  // local punctuation of `stream`'s locale, the stream's flags and width
  // and `fill`; returns the advanced iterator. Raises the locale error when
  // the locale lacks the ctype or a moneypunct facet.
  iter_type put(iter_type out, bool intl, ios_base& stream, CharT fill,
                const string_type& digits) const {
    return do_put(out, intl, stream, fill, digits);
  }

 protected:
  virtual iter_type do_put(iter_type out, bool intl, ios_base& stream, CharT fill,
                           const string_type& digits) const;

 private:
  allocator* allocator_;  // for temporary strings
};

namespace impl {

// put with the punctuation `punct` and classification `classes` given
// directly; temporaries on `a`.
template <class CharT>
ostreambuf_iterator<CharT> put_money(ostreambuf_iterator<CharT> out,
                                     const moneypunct_common<CharT>& punct,
                                     const ctype<CharT>& classes, const ios_base& stream,
                                     CharT fill, const basic_string<CharT>& digits, allocator& a);

}  // namespace impl

extern template class money_put<char>;
extern template class money_put<char16_t>;

}  // namespace zqtc
