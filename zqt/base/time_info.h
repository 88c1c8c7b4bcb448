// The time information of the time facets (zqt/base/time_get.h,
// zqt/base/time_put.h): day and month names, the day-half names and the
// formats of the neutral locale.
//
// The values are fixed (the "C" names and the formats below) and filled once
// when a facet is built; they never change afterwards, so a facet may be
// read from any thread. The formats are single-byte texts for both character
// types; the names are texts of the facet's character type.
#pragma once

#include <array>
#include <cstdint>

#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace zqtc {

// Base of the time facets: the order of day, month and year in a date.
class time_base {
 public:
  enum dateorder : std::int32_t { no_order = 0, dmy = 1, mdy = 2, ymd = 3, ydm = 4 };
};

namespace impl {

template <class CharT>
struct time_init {
  using string_type = basic_string<CharT>;

  // All texts on `a`, filled with the neutral locale's values.
  explicit time_init(allocator& a);

  basic_string<char> time_format;            // "%H:%M:%S"
  basic_string<char> date_format;            // "%m/%d/%y"
  basic_string<char> date_time_format;       // "%m/%d/%y", as the date format
  basic_string<char> long_date_format;       // empty
  basic_string<char> long_date_time_format;  // empty
  // "Sun" to "Sat", then "Sunday" to "Saturday", indexed by weekday
  // (0 = Sunday) and weekday + 7.
  std::array<string_type, 14> day_names;
  // "Jan" to "Dec", then "January" to "December", indexed by month
  // (0 = January) and month + 12.
  std::array<string_type, 24> month_names;
  // "AM", "PM", indexed by hour / 12.
  std::array<string_type, 2> day_half_names;
  time_base::dateorder order = time_base::no_order;  // the date order
};

extern template struct time_init<char>;
extern template struct time_init<char16_t>;

}  // namespace impl
}  // namespace zqtc
