// The time reader facets (zqt/base/time_get.h).
#include "zqt/base/time_get.h"

#include <cstdint>
#include <ctime>

namespace zqtc {

static_assert(sizeof(int) == 4, "the fields of std::tm are 32-bit numbers");

namespace impl {

namespace {

constexpr std::uint32_t kMaxNames = 24;
constexpr std::uint64_t kFieldMax = 2147483647;

}  // namespace

template <class CharT>
std::uint32_t match_name(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                         const basic_string<CharT>* names, std::uint32_t count) {
  if (count > kMaxNames) count = kMaxNames;
  bool live[kMaxNames];
  std::uint32_t live_count = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    live[i] = !names[i].empty();
    if (live[i]) ++live_count;
  }
  std::uint32_t result = count;
  std::uint32_t scan_end = count;
  if (in == end || live_count == 0) return result;
  for (std::uint64_t p = 0;; ++p) {
    const CharT c = *in;
    std::uint32_t new_end = scan_end;
    for (std::uint32_t i = 0; i < scan_end; ++i) {
      if (!live[i]) continue;
      // A live name is longer than p: it stops being live at its last
      // character.
      if (names[i][p] == c) {
        if (p + 1 == names[i].size()) {
          result = i;
          live[i] = false;
          if (--live_count == 0) {
            ++in;
            return result;
          }
        }
        new_end = i + 1;
      } else {
        live[i] = false;
        if (--live_count == 0) return result;
      }
    }
    scan_end = new_end;
    ++in;
    if (in == end) return result;
  }
}

template <class CharT>
bool read_name(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
               const basic_string<CharT>* names, std::uint32_t count, int& field) {
  const std::uint32_t found = match_name(in, end, names, count);
  if (found >= count) return false;
  field = static_cast<int>(found);
  return true;
}

template <class CharT>
bool read_time_number(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                      int& field) {
  std::uint64_t value = 0;
  bool any = false;
  for (; !(in == end); ++in) {
    const CharT c = *in;
    if (c < CharT('0') || c > CharT('9')) break;
    any = true;
    if (value <= kFieldMax) value = value * 10 + static_cast<std::uint64_t>(c - CharT('0'));
  }
  if (!any) return false;
  if (value > kFieldMax) {
    field = static_cast<int>(kFieldMax);
    return false;
  }
  field = static_cast<int>(value);
  return true;
}

template <class CharT>
std::uint64_t read_formatted_time(istreambuf_iterator<CharT>& in,
                                  const istreambuf_iterator<CharT>& end,
                                  const basic_string<char>& format, const time_init<CharT>& info,
                                  ios_base::iostate& err, std::tm& t) {
  const std::uint64_t size = format.size();
  std::uint64_t pos = 0;
  if (in == end) return pos;
  while (pos < size) {
    const char f = format[pos];
    if (f != '%') {
      // The input character is taken whether it matches or not; a format
      // byte compares with the character's code.
      const CharT c = *in;
      ++in;
      if (c != static_cast<CharT>(static_cast<unsigned char>(f))) return pos;
      ++pos;
    } else {
      std::uint64_t conversion = pos + 1;
      if (conversion < size && format[conversion] == '#') ++conversion;
      if (conversion >= size) return pos;  // a '%' that ends the format
      bool ok = true;
      switch (format[conversion]) {
        case 'a':
          ok = read_name(in, end, info.day_names.data(), 7, t.tm_wday);
          break;
        case 'A':
          ok = read_name(in, end, info.day_names.data() + 7, 7, t.tm_wday);
          break;
        case 'b':
          ok = read_name(in, end, info.month_names.data(), 12, t.tm_mon);
          break;
        case 'B':
          ok = read_name(in, end, info.month_names.data() + 12, 12, t.tm_mon);
          break;
        case 'd':
          ok = read_time_number(in, end, t.tm_mday) && t.tm_mday >= 1 && t.tm_mday <= 31;
          if (!ok) err |= ios_base::failbit;
          break;
        case 'H':
        case 'I':
          ok = read_time_number(in, end, t.tm_hour);
          break;
        case 'j':
          ok = read_time_number(in, end, t.tm_yday);
          break;
        case 'm':
          ok = read_time_number(in, end, t.tm_mon);
          if (ok) --t.tm_mon;
          ok = ok && t.tm_mon >= 0 && t.tm_mon <= 11;
          if (!ok) err |= ios_base::failbit;
          break;
        case 'M':
          ok = read_time_number(in, end, t.tm_min);
          break;
        case 'S':
          ok = read_time_number(in, end, t.tm_sec);
          break;
        case 'p': {
          int half = -1;
          ok = read_name(in, end, info.day_half_names.data(), 2, half);
          if (half == 1 && t.tm_hour != 12) {
            // Modular, so that a nonsense hour cannot overflow.
            t.tm_hour = static_cast<int>(static_cast<std::uint32_t>(t.tm_hour) + 12u);
          } else if (half == 0 && t.tm_hour == 12) {
            t.tm_hour = 0;
          }
          break;
        }
        case 'y':
          ok = read_time_number(in, end, t.tm_year);
          break;
        case 'Y':
          ok = read_time_number(in, end, t.tm_year);
          if (ok) t.tm_year -= 1900;
          break;
        default:
          break;
      }
      if (!ok) return conversion;
      pos = conversion + 1;
    }
    if (in == end) return pos;
  }
  return pos;
}

template std::uint32_t match_name<char>(istreambuf_iterator<char>&,
                                        const istreambuf_iterator<char>&, const basic_string<char>*,
                                        std::uint32_t);
template std::uint32_t match_name<char16_t>(istreambuf_iterator<char16_t>&,
                                            const istreambuf_iterator<char16_t>&,
                                            const basic_string<char16_t>*, std::uint32_t);
template bool read_name<char>(istreambuf_iterator<char>&, const istreambuf_iterator<char>&,
                              const basic_string<char>*, std::uint32_t, int&);
template bool read_name<char16_t>(istreambuf_iterator<char16_t>&,
                                  const istreambuf_iterator<char16_t>&,
                                  const basic_string<char16_t>*, std::uint32_t, int&);
template bool read_time_number<char>(istreambuf_iterator<char>&, const istreambuf_iterator<char>&,
                                     int&);
template bool read_time_number<char16_t>(istreambuf_iterator<char16_t>&,
                                         const istreambuf_iterator<char16_t>&, int&);
template std::uint64_t read_formatted_time<char>(istreambuf_iterator<char>&,
                                                 const istreambuf_iterator<char>&,
                                                 const basic_string<char>&, const time_init<char>&,
                                                 ios_base::iostate&, std::tm&);
template std::uint64_t read_formatted_time<char16_t>(istreambuf_iterator<char16_t>&,
                                                     const istreambuf_iterator<char16_t>&,
                                                     const basic_string<char>&,
                                                     const time_init<char16_t>&, ios_base::iostate&,
                                                     std::tm&);

}  // namespace impl

// ---- The facets ----

template <class CharT>
time_get_base<CharT>::~time_get_base() = default;

template <class CharT>
time_base::dateorder time_get_base<CharT>::do_date_order() const {
  return this->order;
}

template <class CharT>
time_get<CharT>::~time_get() = default;

template <class CharT>
bool time_get<CharT>::read_whole(iter_type& in, const iter_type& end,
                                 const basic_string<char>& format, std::tm& t) const {
  ios_base::iostate range_error = ios_base::goodbit;  // replaced by the caller's verdict
  return impl::read_formatted_time(in, end, format, *this, range_error, t) == format.size();
}

template <class CharT>
auto time_get<CharT>::do_get_time(iter_type in, iter_type end, ios_base&, ios_base::iostate& err,
                                  std::tm& t) const -> iter_type {
  err = read_whole(in, end, this->time_format, t) ? ios_base::goodbit : ios_base::failbit;
  if (in == end) err |= ios_base::eofbit;
  return in;
}

template <class CharT>
auto time_get<CharT>::do_get_date(iter_type in, iter_type end, ios_base&, ios_base::iostate& err,
                                  std::tm& t) const -> iter_type {
  err = read_whole(in, end, this->date_format, t) ? ios_base::goodbit : ios_base::failbit;
  if (err != ios_base::goodbit && in == end) err |= ios_base::eofbit;
  return in;
}

template <class CharT>
auto time_get<CharT>::do_get_weekday(iter_type in, iter_type end, ios_base&, ios_base::iostate& err,
                                     std::tm& t) const -> iter_type {
  get_name(in, end, this->day_names.data(), 14, 7, err, t.tm_wday);
  return in;
}

template <class CharT>
auto time_get<CharT>::do_get_monthname(iter_type in, iter_type end, ios_base&,
                                       ios_base::iostate& err, std::tm& t) const -> iter_type {
  get_name(in, end, this->month_names.data(), 24, 12, err, t.tm_mon);
  return in;
}

template <class CharT>
void time_get<CharT>::get_name(iter_type& in, const iter_type& end,
                               const basic_string<CharT>* names, std::uint32_t count,
                               std::uint32_t per_form, ios_base::iostate& err, int& field) {
  if (impl::read_name(in, end, names, count, field)) {
    field %= static_cast<int>(per_form);
    err = ios_base::goodbit;
  } else {
    err = ios_base::failbit;
    if (in == end) err |= ios_base::eofbit;
  }
}

template <class CharT>
auto time_get<CharT>::do_get_year(iter_type in, iter_type end, ios_base&, ios_base::iostate& err,
                                  std::tm& t) const -> iter_type {
  if (in == end) {
    err = ios_base::failbit | ios_base::eofbit;
    return in;
  }
  if (impl::read_time_number(in, end, t.tm_year)) {
    t.tm_year -= 1900;
    err = ios_base::goodbit;
  } else {
    err = ios_base::failbit;
  }
  if (in == end) err |= ios_base::eofbit;
  return in;
}

template class time_get_base<char>;
template class time_get_base<char16_t>;
template class time_get<char>;
template class time_get<char16_t>;

}  // namespace zqtc
