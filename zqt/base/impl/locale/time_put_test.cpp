#include "zqt/base/time_put.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

#include "zqt/base/time_get.h"
#include "zqt/testing/allocator_and_crash_doubles.h"
#include "zqt/testing/facet_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::test_stream;
using zqtc::testing::text_buffer;
using zqtc::testing::widen;

// The text the facet writes for one conversion.
template <class CharT>
std::basic_string<CharT> put(const std::tm& t, char conversion, char modifier = 0,
                             std::size_t output_limit = static_cast<std::size_t>(-1),
                             bool* failed = nullptr) {
  testing::counting_allocator a;
  const time_put<CharT> facet(a);
  text_buffer<CharT> buffer({}, output_limit);
  test_stream stream;
  stream.width(30);  // neither width nor fill is used
  const ostreambuf_iterator<CharT> out =
      facet.put(ostreambuf_iterator<CharT>(&buffer), stream, CharT('*'), t, conversion, modifier);
  if (failed != nullptr) *failed = out.failed();
  EXPECT_EQ(stream.width(), 30);
  return buffer.output();
}

// The C library's text for `format`, a conversion chosen by the test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string c_strftime(const char* format, const std::tm& t) {
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &t);
  return std::string(text, n);
}
#pragma GCC diagnostic pop

// `text` without leading zeros ("0" stays "0").
std::string unpadded(const std::string& text) {
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

// What the writer gives for `conversion`, from the C library's strftime in
// the "C" locale: the same text, the plain decimal conversions without
// padding, %c the date format with that unpadded year, '#' without the
// leading zero.
std::string expected(const std::tm& t, char conversion, char modifier) {
  const std::string format = std::string("%") + conversion;
  if (modifier == '#') {
    if (conversion == 'c' || conversion == 'x') return "";  // the empty long formats
    return unpadded(c_strftime(format.c_str(), t));
  }
  switch (conversion) {
    case 'j':
    case 'U':
    case 'W':
    case 'w':
    case 'y':
    case 'Y':
      return unpadded(c_strftime(format.c_str(), t));
    case 'c':
    case 'x':
      return c_strftime("%m/%d/", t) + unpadded(c_strftime("%y", t));
    default:
      return c_strftime(format.c_str(), t);
  }
}

constexpr char kConversions[] = "%aAbBcdeHIjmMpSUwWxXyY";
constexpr char kShortForms[] = "dHImMScx";

TEST(TimePut, AgreesWithStrftimeWhereTheFormatsAgree) {
  std::mt19937_64 random(20240121);
  // 1900-01-01 to 9999-12-31, plus a few landmarks.
  std::uniform_int_distribution<std::int64_t> seconds(-2208988800, 253402300799);
  std::vector<std::int64_t> times = {0,          946684799,   946684800,    1104537600,
                                     1136073599, -2208988800, 253402300799, 1230768000 + 43200};
  for (int i = 0; i < 3000; ++i) times.push_back(seconds(random));
  for (std::int64_t when : times) {
    const std::time_t tt = static_cast<std::time_t>(when);
    std::tm t{};
    ASSERT_NE(::gmtime_r(&tt, &t), nullptr);
    for (const char* c = kConversions; *c != '\0'; ++c) {
      const std::string want = expected(t, *c, 0);
      ASSERT_EQ(put<char>(t, *c), want) << "%" << *c << " at " << when;
      ASSERT_EQ(put<char16_t>(t, *c), widen<char16_t>(want)) << "%" << *c << " at " << when;
    }
    for (const char* c = kShortForms; *c != '\0'; ++c) {
      ASSERT_EQ(put<char>(t, *c, '#'), expected(t, *c, '#')) << "%#" << *c << " at " << when;
    }
  }
}

std::tm record(int year, int mon, int mday, int hour, int min, int sec, int wday, int yday) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = mon;
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  t.tm_wday = wday;
  t.tm_yday = yday;
  return t;
}

TEST(TimePut, DifferencesFromStrftime) {
  // 2005-01-05, a Wednesday, 07:08:09.
  const std::tm t = record(2005, 0, 5, 7, 8, 9, 3, 4);
  const struct {
    char conversion, modifier;
    const char* text;
    const char* strftime_text;
  } cases[] = {
      {'y', 0, "5", "05"},          {'j', 0, "5", "005"},
      {'U', 0, "1", "01"},          {'W', 0, "1", "01"},
      {'c', 0, "01/05/5", nullptr}, {'x', 0, "01/05/5", "01/05/05"},
      {'H', 0, "07", "07"},         {'H', '#', "7", nullptr},
      {'d', '#', "5", nullptr},     {'e', 0, " 5", " 5"},
      {'e', '#', " 5", nullptr},    {'I', '#', "7", nullptr},
      {'c', '#', "", nullptr},      {'X', 0, "07:08:09", "07:08:09"},
      {'q', 0, "", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(put<char>(t, c.conversion, c.modifier), c.text) << c.conversion;
    if (c.strftime_text != nullptr) {
      const std::string format = std::string("%") + c.conversion;
      EXPECT_EQ(c_strftime(format.c_str(), t), c.strftime_text) << c.conversion;
    }
  }
}

TEST(TimePut, FieldsOutsideTheirRanges) {
  const struct {
    std::tm t;
    char conversion;
    const char* text;
  } cases[] = {
      {record(2000, 0, 1, 0, 0, 0, 7, 0), 'a', ""},  // no name beyond Saturday
      {record(2000, 0, 1, 0, 0, 0, -1, 0), 'A', ""},
      {record(2000, 12, 1, 0, 0, 0, 0, 0), 'b', ""},  // none beyond December
      {record(2000, -1, 1, 0, 0, 0, 0, 0), 'B', ""},
      {record(2000, 0, 1, 24, 0, 0, 0, 0), 'p', ""},  // hour / 12 is 2
      {record(2000, 0, 1, 12, 0, 0, 0, 0), 'p', "PM"},
      {record(2000, 0, 123, 0, 0, 0, 0, 0), 'd', "12"},  // two characters of "123"
      {record(2000, 0, 1, 25, 0, 0, 0, 0), 'I', "01"},
      {record(2000, 0, 1, 0, 0, 0, 0, INT_MAX), 'j', "2147483648"},  // no overflow
      {record(2000, 0, 1, 0, 0, 0, 0, 0), 'Y', "2000"},
  };
  for (const auto& c : cases) EXPECT_EQ(put<char>(c.t, c.conversion), c.text) << c.conversion;
  std::tm far{};
  far.tm_year = INT_MAX;
  EXPECT_EQ(put<char>(far, 'Y'), "2147485547");
  EXPECT_EQ(put<char>(far, 'y'), "47");
  far.tm_year = INT_MIN;
  EXPECT_EQ(put<char>(far, 'Y'), "-2147481748");
  EXPECT_EQ(put<char>(far, 'y'), "-48");
}

TEST(TimePut, StopsWritingWhenTheBufferRefuses) {
  const std::tm t = record(2005, 8, 5, 7, 8, 9, 3, 4);
  bool failed = false;
  EXPECT_EQ(put<char>(t, 'B', 0, 2, &failed), "Se");
  EXPECT_TRUE(failed);
  EXPECT_EQ(put<char16_t>(t, 'B', 0, 100, &failed), u"September");
  EXPECT_FALSE(failed);
}

TEST(TimeFacets, ThroughTheNeutralLocale) {
  const locale loc;
  const std::tm t = record(1999, 11, 31, 23, 59, 58, 5, 364);
  test_stream stream;
  text_buffer<char16_t> out;
  ostreambuf_iterator<char16_t> it(&out);
  for (char c : std::string("AXc")) {
    it = use_facet<time_put<char16_t>>(loc).put(it, stream, u' ', t, c);
  }
  EXPECT_EQ(out.output(), u"Friday23:59:5812/31/99");

  text_buffer<char> in("23:59:58");
  std::tm read{};
  ios_base::iostate err = ios_base::goodbit;
  use_facet<time_get<char>>(loc).get_time(istreambuf_iterator<char>(&in),
                                          istreambuf_iterator<char>(), stream, err, read);
  EXPECT_EQ(err, ios_base::eofbit);
  EXPECT_EQ(read.tm_hour, 23);
  EXPECT_EQ(read.tm_sec, 58);
  EXPECT_EQ(use_facet<time_get<char16_t>>(loc).date_order(), time_base::no_order);
}

}  // namespace
}  // namespace zqtc
