// The money writer facets (zqt/base/money_put.h).
#include "zqt/base/money_put.h"

#include <cstdint>

#include "zqt/base/number_text.h"

namespace zqtc {

namespace impl {

namespace {

template <class CharT>
void put_fill(ostreambuf_iterator<CharT>& out, CharT fill, std::uint64_t count) {
  for (; count != 0; --count) out = fill;
}

template <class CharT>
void put_text(ostreambuf_iterator<CharT>& out, const CharT* text, std::uint64_t count) {
  out.put(text, static_cast<streamsize>(count));
}

}  // namespace

template <class CharT>
ostreambuf_iterator<CharT> put_money(ostreambuf_iterator<CharT> out,
                                     const moneypunct_common<CharT>& punct,
                                     const ctype<CharT>& classes, const ios_base& stream,
                                     CharT fill, const basic_string<CharT>& digits, allocator& a) {
  using string_type = basic_string<CharT>;
  if (digits.empty()) return out;
  const bool negative = digits[0] == CharT('-');
  const std::uint64_t first = negative ? 1 : 0;
  std::uint64_t last = first;
  while (last < digits.size() && classes.is(ctype_base::digit, digits[last])) ++last;
  if (last == first) return out;

  const CharT point = punct.decimal_point();
  const std::int32_t frac_digits = punct.frac_digits();
  const std::uint64_t frac = frac_digits > 0 ? static_cast<std::uint64_t>(frac_digits) : 0;
  const basic_string<char> grouping = punct.grouping(a);
  const string_type symbol = punct.curr_symbol(a);
  const string_type sign = negative ? punct.negative_sign(a) : punct.positive_sign(a);
  const money_base::pattern format = negative ? punct.neg_format() : punct.pos_format();
  const bool showbase = (stream.flags() & ios_base::showbase) != 0;

  string_type run(digits.data() + first, last - first, a);
  if (!grouping.empty() && run.size() >= frac) {
    insert_grouping(run, run.size() - frac, grouping, punct.thousands_sep(), CharT('+'), CharT('-'),
                    0);
  }
  // The value: the run, the run with a decimal point before its last `frac`
  // characters, or "0." and zeros in front of a run that is too short.
  const std::uint64_t value_length =
      frac == 0 ? run.size() : (frac < run.size() ? run.size() + 1 : frac + 2);

  // Everything written except the padding.
  std::uint64_t length = sign.size() > 1 ? sign.size() - 1 : 0;
  for (char part : format.field) {
    if (part == money_base::space) length += 1;
    if (part == money_base::symbol && showbase) length += symbol.size();
    if (part == money_base::sign && !sign.empty()) length += 1;
    if (part == money_base::value) length += value_length;
  }
  const streamsize width = stream.width();
  const std::uint64_t padding = width > 0 && static_cast<std::uint64_t>(width) > length
                                    ? static_cast<std::uint64_t>(width) - length
                                    : 0;
  const ios_base::fmtflags flags = stream.flags();
  const bool pad_internal = (flags & ios_base::adjustfield) == ios_base::internal;
  const bool pad_before = (flags & (ios_base::left | ios_base::internal)) == 0;
  const bool pad_after =
      (flags & ios_base::left) != 0 && (flags & (ios_base::right | ios_base::internal)) == 0;

  if (pad_before) put_fill(out, fill, padding);
  bool internal_done = !pad_internal;
  for (char part : format.field) {
    switch (part) {
      case money_base::space:
        out = CharT(' ');
        [[fallthrough]];
      case money_base::none:
        if (!internal_done) put_fill(out, fill, padding);
        internal_done = true;
        break;
      case money_base::symbol:
        if (showbase) put_text(out, symbol.data(), symbol.size());
        break;
      case money_base::sign:
        if (!sign.empty()) out = sign[0];
        break;
      case money_base::value:
        if (frac == 0) {
          put_text(out, run.data(), run.size());
        } else if (frac < run.size()) {
          put_text(out, run.data(), run.size() - frac);
          out = point;
          put_text(out, run.data() + run.size() - frac, frac);
        } else {
          out = CharT('0');
          out = point;
          put_fill(out, CharT('0'), frac - run.size());
          put_text(out, run.data(), run.size());
        }
        break;
      default:
        break;
    }
  }
  if (sign.size() > 1) put_text(out, sign.data() + 1, sign.size() - 1);
  if (pad_after) put_fill(out, fill, padding);
  return out;
}

template ostreambuf_iterator<char> put_money<char>(ostreambuf_iterator<char>,
                                                   const moneypunct_common<char>&,
                                                   const ctype<char>&, const ios_base&, char,
                                                   const basic_string<char>&, allocator&);
template ostreambuf_iterator<char16_t> put_money<char16_t>(ostreambuf_iterator<char16_t>,
                                                           const moneypunct_common<char16_t>&,
                                                           const ctype<char16_t>&, const ios_base&,
                                                           char16_t, const basic_string<char16_t>&,
                                                           allocator&);

}  // namespace impl

template <class CharT>
money_put<CharT>::~money_put() = default;

template <class CharT>
auto money_put<CharT>::do_put(iter_type out, bool intl, ios_base& stream, CharT fill,
                              const string_type& digits) const -> iter_type {
  const locale loc = stream.getloc();
  const ctype<CharT>& classes = use_facet<ctype<CharT>>(loc);
  const impl::moneypunct_common<CharT>& international = use_facet<moneypunct<CharT, true>>(loc);
  const impl::moneypunct_common<CharT>& local = use_facet<moneypunct<CharT, false>>(loc);
  return impl::put_money(out, intl ? international : local, classes, stream, fill, digits,
                         *allocator_);
}

template class money_put<char>;
template class money_put<char16_t>;

}  // namespace zqtc
