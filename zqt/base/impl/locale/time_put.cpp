// The time writer facets (zqt/base/time_put.h).
#include "zqt/base/time_put.h"

#include <cstdint>
#include <ctime>

#include "platform/integer_print.h"

namespace zqtc {

namespace impl {

namespace {

// How a number of a conversion is written.
enum class number_style {
  two_digits,     // "%.2ld", two characters appended (one under '#' below 10)
  blank_padded,   // "%2ld", two characters appended
  plain_decimal,  // "%ld", the whole number
};

template <class CharT>
void append_widened(basic_string<CharT>& out, const char* text, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    out.push_back(static_cast<CharT>(static_cast<unsigned char>(text[i])));
  }
}

template <class CharT>
void append_number(basic_string<CharT>& out, std::int64_t value, number_style style,
                   char modifier) {
  char text[64];
  const bool short_form = style == number_style::two_digits && modifier == '#';
  std::int32_t min_digits = 1;
  std::int32_t width = 0;
  if (style == number_style::two_digits && !short_form) min_digits = 2;
  if (style == number_style::blank_padded) width = 2;
  const std::int32_t printed = platform::print_integer(text, sizeof text, value, min_digits, width);
  if (printed <= 0) return;
  std::uint64_t length = static_cast<std::uint64_t>(printed);
  if (length > sizeof text - 1) length = sizeof text - 1;
  if (style != number_style::plain_decimal) {
    const std::uint64_t take = short_form && value < 10 ? 1 : 2;
    if (length > take) length = take;
  }
  append_widened(out, text, length);
}

// The name `index` of `names`, when the index lies within the table.
template <class CharT, std::size_t N>
void append_name(basic_string<CharT>& out, const std::array<basic_string<CharT>, N>& names,
                 std::int64_t index, std::int64_t first, std::int64_t count) {
  if (index >= 0 && index < count) out.append(names[static_cast<std::size_t>(first + index)]);
}

}  // namespace

template <class CharT>
void format_time_conversion(basic_string<CharT>& out, char conversion, char modifier,
                            const time_init<CharT>& info, const std::tm& t) {
  // 64-bit arithmetic: no field value can overflow.
  const std::int64_t hour = t.tm_hour;
  const std::int64_t yday = t.tm_yday;
  const std::int64_t wday = t.tm_wday;
  const std::int64_t year = std::int64_t{t.tm_year} + 1900;
  switch (conversion) {
    case '%':
      out.push_back(CharT('%'));
      break;
    case 'a':
      append_name(out, info.day_names, wday, 0, 7);
      break;
    case 'A':
      append_name(out, info.day_names, wday, 7, 7);
      break;
    case 'b':
      append_name(out, info.month_names, t.tm_mon, 0, 12);
      break;
    case 'B':
      append_name(out, info.month_names, t.tm_mon, 12, 12);
      break;
    case 'c':
      format_time_pattern(out, modifier == '#' ? info.long_date_time_format : info.date_time_format,
                          info, t);
      break;
    case 'd':
      append_number(out, t.tm_mday, number_style::two_digits, modifier);
      break;
    case 'e':
      append_number(out, t.tm_mday, number_style::blank_padded, modifier);
      break;
    case 'H':
      append_number(out, hour, number_style::two_digits, modifier);
      break;
    case 'I':
      append_number(out, hour % 12 == 0 ? 12 : hour % 12, number_style::two_digits, modifier);
      break;
    case 'j':
      append_number(out, yday + 1, number_style::plain_decimal, modifier);
      break;
    case 'm':
      append_number(out, std::int64_t{t.tm_mon} + 1, number_style::two_digits, modifier);
      break;
    case 'M':
      append_number(out, t.tm_min, number_style::two_digits, modifier);
      break;
    case 'p':
      append_name(out, info.day_half_names, hour / 12, 0, 2);
      break;
    case 'S':
      append_number(out, t.tm_sec, number_style::two_digits, modifier);
      break;
    case 'U':
      append_number(out, (yday - wday + 7) / 7, number_style::plain_decimal, modifier);
      break;
    case 'w':
      append_number(out, wday, number_style::plain_decimal, modifier);
      break;
    case 'W':
      append_number(out, wday == 0 ? (yday + 1) / 7 : (yday - wday + 8) / 7,
                    number_style::plain_decimal, modifier);
      break;
    case 'x':
      format_time_pattern(out, modifier == '#' ? info.long_date_format : info.date_format, info, t);
      break;
    case 'X':
      format_time_pattern(out, info.time_format, info, t);
      break;
    case 'y':
      append_number(out, year % 100, number_style::plain_decimal, modifier);
      break;
    case 'Y':
      append_number(out, year, number_style::plain_decimal, modifier);
      break;
    default:
      break;
  }
}

template <class CharT>
void format_time_pattern(basic_string<CharT>& out, const basic_string<char>& pattern,
                         const time_init<CharT>& info, const std::tm& t) {
  const std::uint64_t size = pattern.size();
  for (std::uint64_t i = 0; i < size; ++i) {
    if (pattern[i] == '%' && i + 1 < size) {
      char modifier = 0;
      if (pattern[i + 1] == '#' && i + 2 < size) {
        modifier = '#';
        ++i;
      }
      ++i;
      // The formats of the time information hold no %c, %x or %X, so this
      // recursion ends after one level.
      format_time_conversion(out, pattern[i], modifier, info, t);
    } else {
      out.push_back(static_cast<CharT>(static_cast<unsigned char>(pattern[i])));
    }
  }
}

template void format_time_conversion<char>(basic_string<char>&, char, char, const time_init<char>&,
                                           const std::tm&);
template void format_time_conversion<char16_t>(basic_string<char16_t>&, char, char,
                                               const time_init<char16_t>&, const std::tm&);
template void format_time_pattern<char>(basic_string<char>&, const basic_string<char>&,
                                        const time_init<char>&, const std::tm&);
template void format_time_pattern<char16_t>(basic_string<char16_t>&, const basic_string<char>&,
                                            const time_init<char16_t>&, const std::tm&);

}  // namespace impl

template <class CharT>
time_put_base<CharT>::~time_put_base() = default;

template <class CharT>
time_put<CharT>::~time_put() = default;

template <class CharT>
auto time_put<CharT>::do_put(iter_type out, ios_base&, CharT, const std::tm& t, char conversion,
                             char modifier) const -> iter_type {
  basic_string<CharT> text(*this->allocator_);
  impl::format_time_conversion(text, conversion, modifier, *this, t);
  out.put(text.data(), static_cast<streamsize>(text.size()));
  return out;
}

template class time_put_base<char>;
template class time_put_base<char16_t>;
template class time_put<char>;
template class time_put<char16_t>;

}  // namespace zqtc
