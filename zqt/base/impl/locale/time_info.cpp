// The neutral locale's time information (zqt/base/time_info.h).
#include "zqt/base/time_info.h"

#include <cstddef>
#include <utility>

namespace zqtc::impl {

namespace {

constexpr const char* kDayNames[14] = {
    "Sun",    "Mon",    "Tue",     "Wed",       "Thu",      "Fri",    "Sat",
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};
constexpr const char* kMonthNames[24] = {
    "Jan", "Feb",  "Mar",  "Apr",    "May",       "Jun",      "Jul",      "Aug",
    "Sep", "Oct",  "Nov",  "Dec",    "January",   "February", "March",    "April",
    "May", "June", "July", "August", "September", "October",  "November", "December",
};
constexpr const char* kDayHalfNames[2] = {"AM", "PM"};

// An empty string on `a` for each element.
template <class String, std::size_t... I>
std::array<String, sizeof...(I)> empty_strings(allocator& a, std::index_sequence<I...>) {
  return {{(static_cast<void>(I), String(a))...}};
}

// `text` (ASCII) widened character by character into `out`.
template <class CharT>
void assign_widened(basic_string<CharT>& out, const char* text) {
  out.clear();
  for (; *text != '\0'; ++text)
    out.push_back(static_cast<CharT>(static_cast<unsigned char>(*text)));
}

template <class CharT, std::size_t N>
void assign_all(std::array<basic_string<CharT>, N>& out, const char* const (&texts)[N]) {
  for (std::size_t i = 0; i < N; ++i) assign_widened(out[i], texts[i]);
}

}  // namespace

template <class CharT>
time_init<CharT>::time_init(allocator& a)
    : time_format(a),
      date_format(a),
      date_time_format(a),
      long_date_format(a),
      long_date_time_format(a),
      day_names(empty_strings<string_type>(a, std::make_index_sequence<14>())),
      month_names(empty_strings<string_type>(a, std::make_index_sequence<24>())),
      day_half_names(empty_strings<string_type>(a, std::make_index_sequence<2>())) {
  time_format = "%H:%M:%S";
  date_format = "%m/%d/%y";
  date_time_format = "%m/%d/%y";
  assign_all(day_names, kDayNames);
  assign_all(month_names, kMonthNames);
  assign_all(day_half_names, kDayHalfNames);
}

template struct time_init<char>;
template struct time_init<char16_t>;

}  // namespace zqtc::impl
