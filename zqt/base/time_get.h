// The time reader facets of the neutral locale (zqt/base/locale.h):
// zqtc::time_get<char> (id 12) and zqtc::time_get<char16_t> (id 25).
//
// They read times, dates, day and month names and years from a stream
// buffer into the fields of a broken-down time record (std::tm: seconds,
// minutes, hour, day of month, month 0-11, years since 1900, weekday 0-6 from
// Sunday, day of year 0-365) under the neutral locale's time information
// (zqt/base/time_info.h): time "%H:%M:%S", date "%m/%d/%y", the "C" names.
// Rules this file keeps:
// * Failures are reported only through the state word `err` (failbit,
//   eofbit); fields stored before a failure stay stored.
// * Input is consumed only as far as it was used: names only while some name
//   still fits, numbers only over their digits; a literal of the format is
//   consumed even when it does not match.
// * The facets are built once with the locale and hold no mutable state;
//   any number of threads may use them.
#pragma once

#include <cstdint>
#include <ctime>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/ios_base.h"
#include "zqt/base/locale.h"
#include "zqt/base/streambuf.h"
#include "zqt/base/time_info.h"

namespace zqtc {

template <class CharT>
class time_get_base : public locale::facet, public time_base, public impl::time_init<CharT> {
 public:
  using char_type = CharT;
  using iter_type = istreambuf_iterator<CharT>;

  ~time_get_base() override;

  // no_order.
  dateorder date_order() const { return do_date_order(); }

  // Reads "%H:%M:%S" (hour, minutes, seconds). err becomes 0 when the whole
  // format was read, else failbit; eofbit is added when the input is at its
  // end. Returns the position after the last character consumed.
  iter_type get_time(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                     std::tm& t) const {
    return do_get_time(in, end, stream, err, t);
  }
  // Reads "%m/%d/%y" (month 1-12 stored as 0-11, day of month 1-31, the
  // year as written: 99 stores 99). Success sets err to 0; on failure err
  // is failbit, plus eofbit when the input is at its end.
  iter_type get_date(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                     std::tm& t) const {
    return do_get_date(in, end, stream, err, t);
  }
  // Reads an abbreviated or full day name ("Sun" or "Sunday", the longest
  // that matches) into the weekday; err 0, or failbit (plus eofbit at the
  // end of the input) when no name matches.
  iter_type get_weekday(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                        std::tm& t) const {
    return do_get_weekday(in, end, stream, err, t);
  }
  // The same for month names into the month.
  iter_type get_monthname(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                          std::tm& t) const {
    return do_get_monthname(in, end, stream, err, t);
  }
  // Reads the decimal digits of a full year (any number of them) and stores
  // the year less 1900; err 0, or failbit when there is no digit; eofbit is
  // added when the input is at its end (empty input gives both).
  iter_type get_year(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                     std::tm& t) const {
    return do_get_year(in, end, stream, err, t);
  }

 protected:
  // The neutral locale's time information and the temporaries on `a`.
  explicit time_get_base(allocator& a) : impl::time_init<CharT>(a), allocator_(&a) {}

  virtual dateorder do_date_order() const;
  virtual iter_type do_get_time(iter_type in, iter_type end, ios_base& stream,
                                ios_base::iostate& err, std::tm& t) const = 0;
  virtual iter_type do_get_date(iter_type in, iter_type end, ios_base& stream,
                                ios_base::iostate& err, std::tm& t) const = 0;
  virtual iter_type do_get_weekday(iter_type in, iter_type end, ios_base& stream,
                                   ios_base::iostate& err, std::tm& t) const = 0;
  virtual iter_type do_get_monthname(iter_type in, iter_type end, ios_base& stream,
                                     ios_base::iostate& err, std::tm& t) const = 0;
  virtual iter_type do_get_year(iter_type in, iter_type end, ios_base& stream,
                                ios_base::iostate& err, std::tm& t) const = 0;

  allocator* allocator_;  // for temporary strings
};

template <class CharT>
class time_get final : public time_get_base<CharT> {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using typename time_get_base<CharT>::iter_type;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 12 : 25;

  explicit time_get(allocator& a) : time_get_base<CharT>(a) {}
  ~time_get() override;

 protected:
  iter_type do_get_time(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                        std::tm& t) const override;
  iter_type do_get_date(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                        std::tm& t) const override;
  iter_type do_get_weekday(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                           std::tm& t) const override;
  iter_type do_get_monthname(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                             std::tm& t) const override;
  iter_type do_get_year(iter_type in, iter_type end, ios_base& stream, ios_base::iostate& err,
                        std::tm& t) const override;

 private:
  // Reads `format` with read_formatted_time; true when all of it was read.
  bool read_whole(iter_type& in, const iter_type& end, const basic_string<char>& format,
                  std::tm& t) const;
  // Matches `names` (the abbreviated forms, then the full ones, `per_form`
  // each) and stores the index modulo per_form into `field`; err as
  // get_weekday says.
  static void get_name(iter_type& in, const iter_type& end, const basic_string<CharT>* names,
                       std::uint32_t count, std::uint32_t per_form, ios_base::iostate& err,
                       int& field);
};

namespace impl {

// Matches the input against `names` (at most 24, compared character by
// character and case-sensitively) and returns the index of the longest
// name that matched completely, or `count` when none did. A character is
// consumed only while some name still fits it.
template <class CharT>
std::uint32_t match_name(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                         const basic_string<CharT>* names, std::uint32_t count);

// match_name, storing the index of the name found into `field`; false (and
// `field` untouched) when none matched.
template <class CharT>
bool read_name(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
               const basic_string<CharT>* names, std::uint32_t count, int& field);

// Reads the decimal digits '0'-'9' that follow (no sign, no blanks, any
// number of them) into `field` and stops before the first other character.
// False when there is no digit (`field` untouched) or the value exceeds
// 2147483647 (`field` becomes 2147483647).
template <class CharT>
bool read_time_number(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                      int& field);

// Reads the input under `format` (literals, and the conversions %a %A %b %B
// %d %H %I %j %m %M %S %p %y %Y, an optional '#' after '%' ignored, other
// conversions doing nothing) into `t`. Returns the format position where
// reading stopped: the end of the format when all of it was read, the
// conversion character of a conversion that failed, a literal that did not
// match, or the position reached when the input ended. The conversions %d
// and %m add failbit to err when their value is out of range.
template <class CharT>
std::uint64_t read_formatted_time(istreambuf_iterator<CharT>& in,
                                  const istreambuf_iterator<CharT>& end,
                                  const basic_string<char>& format, const time_init<CharT>& info,
                                  ios_base::iostate& err, std::tm& t);

}  // namespace impl

extern template class time_get_base<char>;
extern template class time_get_base<char16_t>;
extern template class time_get<char>;
extern template class time_get<char16_t>;

}  // namespace zqtc
