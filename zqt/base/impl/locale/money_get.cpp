// The money reader facets (zqt/base/money_get.h).
#include "zqt/base/money_get.h"

#include <cstdint>

namespace zqtc {

namespace impl {

namespace {

constexpr std::uint64_t kMaxGroups = 128;

}  // namespace

bool groups_fit(const std::uint64_t* groups, std::uint64_t count,
                const basic_string<char>& grouping) noexcept {
  if (count == 0 || grouping.empty()) return true;
  std::uint64_t byte = 0;
  for (std::uint64_t i = count - 1; i > 0; --i) {
    if (groups[i] != static_cast<unsigned char>(grouping[byte])) return false;
    if (byte + 1 < grouping.size()) ++byte;
  }
  return groups[0] <= static_cast<unsigned char>(grouping[byte]);
}

template <class CharT>
bool match_text(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                const basic_string<CharT>& text, std::uint64_t from) {
  std::uint64_t i = from;
  for (; i < text.size() && !(in == end) && *in == text[i]; ++i) ++in;
  return i >= text.size();
}

template <class CharT>
bool read_money_value(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                      basic_string<CharT>& output, const ctype<CharT>& classes, CharT decimal_point,
                      std::int32_t frac_digits, CharT separator, const basic_string<char>& grouping,
                      bool& syntax_ok) {
  if (in == end || !classes.is(ctype_base::digit, *in)) return false;
  // Digits per group, leftmost first; the last group is recorded at the end.
  std::uint64_t groups[kMaxGroups + 1];
  std::uint64_t group_count = 0;
  std::uint64_t current = 0;
  bool too_many_groups = false;
  for (; !(in == end); ++in) {
    const CharT c = *in;
    if (classes.is(ctype_base::digit, c)) {
      output.push_back(c);
      ++current;
    } else if (!grouping.empty() && c == separator) {
      if (group_count == kMaxGroups) {
        too_many_groups = true;  // the separator stays unread
        break;
      }
      groups[group_count++] = current;
      current = 0;
    } else {
      break;
    }
  }
  syntax_ok = !too_many_groups;
  if (!grouping.empty() && group_count != 0) {
    groups[group_count++] = current;
    syntax_ok = syntax_ok && groups_fit(groups, group_count, grouping);
  }
  const std::uint64_t frac = frac_digits > 0 ? static_cast<std::uint64_t>(frac_digits) : 0;
  if (in == end || *in != decimal_point) {
    output.append(frac, CharT('0'));
    return true;
  }
  ++in;
  std::uint64_t fraction = 0;
  for (; !(in == end) && classes.is(ctype_base::digit, *in); ++in) {
    output.push_back(*in);
    ++fraction;
  }
  if (fraction != frac) syntax_ok = false;
  return true;
}

template <class CharT>
istreambuf_iterator<CharT> get_money(istreambuf_iterator<CharT> in,
                                     const istreambuf_iterator<CharT>& end,
                                     const moneypunct_common<CharT>& punct,
                                     const ctype<CharT>& classes, bool showbase,
                                     ios_base::iostate& err, basic_string<CharT>& digits,
                                     allocator& a) {
  using string_type = basic_string<CharT>;
  if (in == end) {
    err |= ios_base::eofbit;
    return in;
  }
  const money_base::pattern format = punct.neg_format();
  const string_type negative_sign = punct.negative_sign(a);
  const string_type positive_sign = punct.positive_sign(a);
  bool negative = false;
  string_type work(a);
  for (char part : format.field) {
    switch (part) {
      case money_base::space:
        if (in == end || !classes.is(ctype_base::space, *in)) {
          err = ios_base::failbit;
          return in;
        }
        ++in;
        [[fallthrough]];
      case money_base::none:
        while (!(in == end) && classes.is(ctype_base::space, *in)) ++in;
        break;
      case money_base::symbol:
        if (!match_text(in, end, punct.curr_symbol(a)) && showbase) err = ios_base::failbit;
        break;
      case money_base::sign:
        if (in == end) {
          if (!positive_sign.empty()) {
            if (!negative_sign.empty()) {
              err = ios_base::failbit;
              return in;
            }
            negative = true;
          }
        } else if (!positive_sign.empty() && *in == positive_sign[0]) {
          ++in;
        } else if (!negative_sign.empty() && *in == negative_sign[0]) {
          ++in;
          negative = true;
        } else if (!positive_sign.empty() && !negative_sign.empty()) {
          err = ios_base::failbit;
          return in;
        }
        break;
      case money_base::value: {
        const basic_string<char> grouping = punct.grouping(a);
        const CharT separator = grouping.empty() ? CharT(0) : punct.thousands_sep();
        bool syntax_ok = true;
        if (!read_money_value(in, end, work, classes, punct.decimal_point(), punct.frac_digits(),
                              separator, grouping, syntax_ok)) {
          err = ios_base::failbit;
          return in;
        }
        if (!syntax_ok) err |= ios_base::failbit;
        break;
      }
      default:
        break;
    }
  }
  const string_type& sign = negative ? negative_sign : positive_sign;
  if (sign.size() > 1 && !match_text(in, end, sign, 1)) err |= ios_base::failbit;
  if ((err & ios_base::failbit) == 0) {
    if (negative) work.insert(work.cbegin(), CharT('-'));
    digits = work;
  }
  if (in == end) err |= ios_base::eofbit;
  return in;
}

template bool match_text<char>(istreambuf_iterator<char>&, const istreambuf_iterator<char>&,
                               const basic_string<char>&, std::uint64_t);
template bool match_text<char16_t>(istreambuf_iterator<char16_t>&,
                                   const istreambuf_iterator<char16_t>&,
                                   const basic_string<char16_t>&, std::uint64_t);
template bool read_money_value<char>(istreambuf_iterator<char>&, const istreambuf_iterator<char>&,
                                     basic_string<char>&, const ctype<char>&, char, std::int32_t,
                                     char, const basic_string<char>&, bool&);
template bool read_money_value<char16_t>(istreambuf_iterator<char16_t>&,
                                         const istreambuf_iterator<char16_t>&,
                                         basic_string<char16_t>&, const ctype<char16_t>&, char16_t,
                                         std::int32_t, char16_t, const basic_string<char>&, bool&);
template istreambuf_iterator<char> get_money<char>(istreambuf_iterator<char>,
                                                   const istreambuf_iterator<char>&,
                                                   const moneypunct_common<char>&,
                                                   const ctype<char>&, bool, ios_base::iostate&,
                                                   basic_string<char>&, allocator&);
template istreambuf_iterator<char16_t> get_money<char16_t>(istreambuf_iterator<char16_t>,
                                                           const istreambuf_iterator<char16_t>&,
                                                           const moneypunct_common<char16_t>&,
                                                           const ctype<char16_t>&, bool,
                                                           ios_base::iostate&,
                                                           basic_string<char16_t>&, allocator&);

}  // namespace impl

template <class CharT>
money_get<CharT>::~money_get() = default;

template <class CharT>
auto money_get<CharT>::do_get(iter_type in, iter_type end, bool intl, ios_base& stream,
                              ios_base::iostate& err, string_type& digits) const -> iter_type {
  const locale loc = stream.getloc();
  const ctype<CharT>& classes = use_facet<ctype<CharT>>(loc);
  const impl::moneypunct_common<CharT>& punct =
      intl ? static_cast<const impl::moneypunct_common<CharT>&>(
                 use_facet<moneypunct<CharT, true>>(loc))
           : use_facet<moneypunct<CharT, false>>(loc);
  return impl::get_money(in, end, punct, classes, (stream.flags() & ios_base::showbase) != 0, err,
                         digits, *allocator_);
}

template class money_get<char>;
template class money_get<char16_t>;

}  // namespace zqtc
