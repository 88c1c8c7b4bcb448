#include "zqt/base/time_get.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <string>

#include "zqt/testing/allocator_and_crash_doubles.h"
#include "zqt/testing/facet_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::test_stream;
using zqtc::testing::text_buffer;
using zqtc::testing::widen;

constexpr ios_base::iostate kGetFail = ios_base::failbit;
constexpr ios_base::iostate kGetEof = ios_base::eofbit;

// A record with every field set to a marker, so that stored fields show.
std::tm marked() {
  std::tm t{};
  t.tm_sec = t.tm_min = t.tm_hour = t.tm_mday = t.tm_mon = t.tm_year = t.tm_wday = t.tm_yday = -77;
  return t;
}

enum class reader { time, date, weekday, monthname, year };

// The outcome of one reader call on `input`.
template <class CharT>
struct outcome {
  std::tm t = marked();
  ios_base::iostate err = 0x80;  // a bit no reader sets: shows that err was assigned
  std::string rest;              // the input left unread
};

template <class CharT>
outcome<CharT> read(reader which, const std::string& input) {
  testing::counting_allocator a;
  const time_get<CharT> facet(a);
  text_buffer<CharT> buffer(widen<CharT>(input));
  test_stream stream;
  outcome<CharT> o;
  using iter = istreambuf_iterator<CharT>;
  const iter in(&buffer), end;
  switch (which) {
    case reader::time:
      facet.get_time(in, end, stream, o.err, o.t);
      break;
    case reader::date:
      facet.get_date(in, end, stream, o.err, o.t);
      break;
    case reader::weekday:
      facet.get_weekday(in, end, stream, o.err, o.t);
      break;
    case reader::monthname:
      facet.get_monthname(in, end, stream, o.err, o.t);
      break;
    case reader::year:
      facet.get_year(in, end, stream, o.err, o.t);
      break;
  }
  for (CharT c : buffer.rest()) o.rest.push_back(static_cast<char>(c));
  return o;
}

struct read_case {
  reader which;
  std::string input;
  ios_base::iostate err;
  std::string rest;
  // Expected fields (-77: untouched).
  int hour, min, sec, mday, mon, year, wday;
};

constexpr int U = -77;

const read_case kReadCases[] = {
    // get_time: eofbit is added at the end of the input, also on success.
    {reader::time, "12:34:56", kGetEof, "", 12, 34, 56, U, U, U, U},
    {reader::time, "12:34:56 pm", 0, " pm", 12, 34, 56, U, U, U, U},
    {reader::time, "7:5:3x", 0, "x", 7, 5, 3, U, U, U, U},
    {reader::time, "99:99:99", kGetEof, "", 99, 99, 99, U, U, U, U},    // no range checks
    {reader::time, "12:3x:56", kGetFail, ":56", 12, 3, U, U, U, U, U},  // the 'x' is taken
    {reader::time, "12:34", kGetFail | kGetEof, "", 12, 34, U, U, U, U, U},
    {reader::time, "", kGetFail | kGetEof, "", U, U, U, U, U, U, U},
    {reader::time, "+1:00:00", kGetFail, "+1:00:00", U, U, U, U, U, U, U},
    {reader::time, "99999999999:00:00", kGetFail, ":00:00", INT_MAX, U, U, U, U, U, U},
    // get_date: eofbit only on failure.
    {reader::date, "12/31/99", 0, "", U, U, U, 31, 11, 99, U},
    {reader::date, "01/01/2020", 0, "", U, U, U, 1, 0, 2020, U},  // the year as written
    {reader::date, "13/01/99", kGetFail, "/01/99", U, U, U, U, 12, U, U},
    {reader::date, "00/01/99", kGetFail, "/01/99", U, U, U, U, -1, U, U},
    {reader::date, "12/32/99", kGetFail, "/99", U, U, U, 32, 11, U, U},
    {reader::date, "12/0/99", kGetFail, "/99", U, U, U, 0, 11, U, U},
    {reader::date, "12-31-99", kGetFail, "31-99", U, U, U, U, 11, U, U},
    {reader::date, "12/31/", kGetFail | kGetEof, "", U, U, U, 31, 11, U, U},
    // get_weekday: the longest name that matched; nothing read past it.
    {reader::weekday, "Sunday", 0, "", U, U, U, U, U, U, 0},
    {reader::weekday, "Sun,", 0, ",", U, U, U, U, U, U, 0},
    {reader::weekday, "Saturday", 0, "", U, U, U, U, U, U, 6},
    {reader::weekday, "Satur", 0, "", U, U, U, U, U, U,
     6},  // "Sat" matched, "ur" fitted "Saturday"
    {reader::weekday, "Sx", kGetFail, "x", U, U, U, U, U, U, U},
    {reader::weekday, "Wed 1", 0, " 1", U, U, U, U, U, U, 3},
    {reader::weekday, "sunday", kGetFail, "sunday", U, U, U, U, U, U, U},  // case-sensitive
    {reader::weekday, "", kGetFail | kGetEof, "", U, U, U, U, U, U, U},
    // get_monthname.
    {reader::monthname, "May", 0, "", U, U, U, U, 4, U, U},
    {reader::monthname, "Sept", 0, "", U, U, U, U, 8, U, U},
    {reader::monthname, "September.", 0, ".", U, U, U, U, 8, U, U},
    {reader::monthname, "Ma", kGetFail | kGetEof, "", U, U, U, U, U, U, U},
    {reader::monthname, "Dec", 0, "", U, U, U, U, 11, U, U},
    // get_year: full years, any number of digits.
    {reader::year, "2020", kGetEof, "", U, U, U, U, U, 120, U},
    {reader::year, "99 ", 0, " ", U, U, U, U, U, -1801, U},
    {reader::year, "", kGetFail | kGetEof, "", U, U, U, U, U, U, U},
    {reader::year, "x1", kGetFail, "x1", U, U, U, U, U, U, U},
    {reader::year, "99999999999", kGetFail | kGetEof, "", U, U, U, U, U, INT_MAX, U},
};

template <class CharT>
void check_read_cases() {
  for (const read_case& c : kReadCases) {
    const outcome<CharT> o = read<CharT>(c.which, c.input);
    SCOPED_TRACE("input \"" + c.input + "\", reader " + std::to_string(static_cast<int>(c.which)));
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.rest, c.rest);
    EXPECT_EQ(o.t.tm_hour, c.hour);
    EXPECT_EQ(o.t.tm_min, c.min);
    EXPECT_EQ(o.t.tm_sec, c.sec);
    EXPECT_EQ(o.t.tm_mday, c.mday);
    EXPECT_EQ(o.t.tm_mon, c.mon);
    EXPECT_EQ(o.t.tm_year, c.year);
    EXPECT_EQ(o.t.tm_wday, c.wday);
    EXPECT_EQ(o.t.tm_yday, U);
  }
}

TEST(TimeGet, ReadersSingleByte) { check_read_cases<char>(); }
TEST(TimeGet, ReadersTwoByte) { check_read_cases<char16_t>(); }

TEST(TimeGet, DateOrderAndTimeInformation) {
  testing::counting_allocator a;
  {
    const time_get<char16_t> facet(a);
    EXPECT_EQ(facet.date_order(), time_base::no_order);
    EXPECT_EQ(facet.time_format.compare("%H:%M:%S"), 0);
    EXPECT_EQ(facet.date_format.compare("%m/%d/%y"), 0);
    EXPECT_EQ(facet.date_time_format.compare("%m/%d/%y"), 0);
    EXPECT_TRUE(facet.long_date_format.empty());
    EXPECT_TRUE(facet.long_date_time_format.empty());
    EXPECT_EQ(facet.day_names[10].compare(u"Wednesday"), 0);
    EXPECT_EQ(facet.month_names[20].compare(u"September"), 0);
    EXPECT_EQ(facet.day_half_names[1].compare(u"PM"), 0);
    EXPECT_EQ(&facet.day_names[0].get_allocator(), &a);
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

// ---- The format reader with conversions the neutral formats do not use ----

struct format_case {
  std::string format;
  std::string input;
  std::uint64_t stop;  // format position where reading stopped
  ios_base::iostate err;
  int hour, mday, mon, year, wday, yday;
};

TEST(TimeGet, FormattedReading) {
  const format_case cases[] = {
      {"%a %b %d %H %Y", "Thu Jan 01 00 1970", 14, 0, 0, 1, 0, 70, 4, U},
      {"%A, %B %#d", "Friday, February 29", 10, 0, U, 29, 1, U, 5, U},
      {"%j", "366", 2, 0, U, U, U, U, U, 366},
      {"%I %p", "12 AM", 5, 0, 0, U, U, U, U, U},
      {"%I %p", "12 PM", 5, 0, 12, U, U, U, U, U},
      {"%I %p", "01 PM", 5, 0, 13, U, U, U, U, U},
      {"%I %p", "01 XM", 4, 0, 1, U, U, U, U, U},  // stops at the p
      {"%H%Q%M", "10x", 5, 0, 10, U, U, U, U, U},  // %Q does nothing; %M finds no digit
      {"%y", "99", 2, 0, U, U, U, 99, U, U},
      {"%d", "40", 1, kGetFail, U, 40, U, U, U, U},
      {"%%", "%", 2, 0, U, U, U, U, U, U},  // the conversion '%' reads nothing
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.format + " on " + c.input);
    testing::counting_allocator a;
    const impl::time_init<char> info(a);
    text_buffer<char> buffer(c.input);
    istreambuf_iterator<char> in(&buffer), end;
    std::tm t = marked();
    ios_base::iostate err = 0;
    const basic_string<char> format(c.format.c_str(), a);
    EXPECT_EQ(impl::read_formatted_time(in, end, format, info, err, t), c.stop);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(t.tm_hour, c.hour);
    EXPECT_EQ(t.tm_mday, c.mday);
    EXPECT_EQ(t.tm_mon, c.mon);
    EXPECT_EQ(t.tm_year, c.year);
    EXPECT_EQ(t.tm_wday, c.wday);
    EXPECT_EQ(t.tm_yday, c.yday);
  }
}

}  // namespace
}  // namespace zqtc
