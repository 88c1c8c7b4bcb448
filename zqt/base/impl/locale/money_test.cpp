// The money writer and reader under the neutral punctuation and under test
// punctuations with fraction digits, grouping, currency symbols, signs and
// other patterns, for both character types.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zqt/base/ctype.h"
#include "zqt/base/money_get.h"
#include "zqt/base/money_put.h"
#include "zqt/base/moneypunct.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"
#include "zqt/testing/facet_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::test_stream;
using zqtc::testing::text_buffer;
using zqtc::testing::widen;
using pattern = money_base::pattern;

constexpr pattern kNeutral = {
    {money_base::symbol, money_base::sign, money_base::none, money_base::value}};

// The punctuation of a test: neutral values unless a case says otherwise.
struct punctuation {
  char point = ' ';
  char separator = ' ';
  std::string grouping;
  std::string symbol;
  std::string positive;
  std::string negative;
  std::int32_t frac = 0;
  pattern pos = kNeutral;
  pattern neg = kNeutral;
};

template <class CharT>
class test_punct : public moneypunct<CharT, false> {
 public:
  using typename moneypunct<CharT, false>::string_type;
  explicit test_punct(const punctuation& p) : p_(p) {}

 protected:
  CharT do_decimal_point() const override { return CharT(p_.point); }
  CharT do_thousands_sep() const override { return CharT(p_.separator); }
  basic_string<char> do_grouping(allocator& a) const override {
    return basic_string<char>(p_.grouping.data(), p_.grouping.size(), a);
  }
  string_type do_curr_symbol(allocator& a) const override { return text(p_.symbol, a); }
  string_type do_positive_sign(allocator& a) const override { return text(p_.positive, a); }
  string_type do_negative_sign(allocator& a) const override { return text(p_.negative, a); }
  std::int32_t do_frac_digits() const override { return p_.frac; }
  pattern do_pos_format() const override { return p_.pos; }
  pattern do_neg_format() const override { return p_.neg; }

 private:
  static string_type text(const std::string& s, allocator& a) {
    const std::basic_string<CharT> wide = widen<CharT>(s);
    return string_type(wide.data(), wide.size(), a);
  }
  punctuation p_;
};

// ---- Writing ----

struct put_case {
  punctuation punct;
  ios_base::fmtflags flags;
  std::int64_t width;
  std::string digits;
  std::string text;
};

constexpr ios_base::fmtflags kShowbase = ios_base::showbase;
constexpr ios_base::fmtflags kLeft = ios_base::left;
constexpr ios_base::fmtflags kRight = ios_base::right;
constexpr ios_base::fmtflags kInternal = ios_base::internal;

punctuation fraction2() {
  punctuation p;
  p.point = '.';
  p.frac = 2;
  return p;
}
punctuation grouped3() {
  punctuation p;
  p.separator = ',';
  p.grouping = "\3";
  return p;
}
punctuation dollars(pattern pos, pattern neg) {
  punctuation p;
  p.symbol = "$";
  p.negative = "()";
  p.pos = pos;
  p.neg = neg;
  return p;
}

const pattern kSignSymbolValue = {
    {money_base::sign, money_base::symbol, money_base::value, money_base::none}};
const pattern kSymbolSpaceValue = {
    {money_base::symbol, money_base::space, money_base::sign, money_base::value}};
const pattern kNoneSymbolSpaceValue = {
    {money_base::none, money_base::symbol, money_base::space, money_base::value}};

std::vector<put_case> put_cases() {
  punctuation grouped_fraction = grouped3();
  grouped_fraction.point = '.';
  grouped_fraction.frac = 2;
  punctuation negative_fraction = fraction2();
  negative_fraction.negative = "-";
  return {
      // The neutral punctuation: only the digit run is written.
      {{}, 0, 0, "", ""},
      {{}, 0, 0, "-", ""},
      {{}, 0, 0, "-x1", ""},
      {{}, 0, 0, "x1", ""},
      {{}, 0, 0, "12345", "12345"},
      {{}, 0, 0, "-12abc", "12"},  // the empty negative sign writes nothing
      {{}, kShowbase, 0, "007", "007"},
      // Padding to the width: before by default and under right, after under
      // left, at the none part under internal.
      {{}, 0, 8, "12345", "***12345"},
      {{}, kRight, 8, "12345", "***12345"},
      {{}, kLeft, 8, "12345", "12345***"},
      {{}, kInternal, 8, "12345", "***12345"},
      {{}, kLeft | kRight, 8, "12345", "12345"},  // neither rule pads these mixes
      {{}, kLeft | kInternal, 8, "12345", "12345"},
      {{}, 0, 3, "12345", "12345"},
      {{}, 0, -4, "12345", "12345"},
      // Fraction digits.
      {fraction2(), 0, 0, "5", "0.05"},
      {fraction2(), 0, 0, "12", "0.12"},
      {fraction2(), 0, 0, "123", "1.23"},
      {negative_fraction, 0, 0, "-5", "-0.05"},
      // The width counts the whole value text, "0." included.
      {fraction2(), 0, 6, "5", "**0.05"},
      {negative_fraction, kLeft, 7, "-123", "-1.23**"},
      // Grouping left of the decimal point.
      {grouped3(), 0, 0, "1234567", "1,234,567"},
      {grouped3(), 0, 0, "123", "123"},
      {grouped_fraction, 0, 0, "1234567", "12,345.67"},
      {grouped_fraction, 0, 0, "34567", "345.67"},
      {grouped_fraction, 0, 11, "1234567", "**12,345.67"},
      // Currency symbol under showbase, sign split around the text.
      {dollars(kSignSymbolValue, kSignSymbolValue), kShowbase, 0, "100", "$100"},
      {dollars(kSignSymbolValue, kSignSymbolValue), 0, 0, "100", "100"},
      {dollars(kSignSymbolValue, kSignSymbolValue), kShowbase, 0, "-42", "($42)"},
      {dollars(kSignSymbolValue, kSignSymbolValue), kShowbase, 7, "-42", "**($42)"},
      // A space part: a blank, and the internal padding after it.
      {dollars(kSymbolSpaceValue, kSymbolSpaceValue), kShowbase, 0, "5", "$ 5"},
      {dollars(kSymbolSpaceValue, kSymbolSpaceValue), kShowbase | kInternal, 6, "5", "$ ***5"},
      {dollars(kSymbolSpaceValue, kSymbolSpaceValue), kShowbase | kLeft, 6, "5", "$ 5***"},
      // Internal padding goes to the first none or space part only.
      {dollars(kNoneSymbolSpaceValue, kNoneSymbolSpaceValue), kInternal, 8, "12", "***** 12"},
  };
}

template <class CharT>
std::basic_string<CharT> put(const punctuation& p, ios_base::fmtflags flags, std::int64_t width,
                             const std::string& digits, std::size_t limit = std::string::npos) {
  testing::counting_allocator a;
  const test_punct<CharT> punct(p);
  const ctype<CharT> classes;
  test_stream stream;
  stream.flags(flags);
  stream.width(width);
  text_buffer<CharT> buffer({}, limit);
  const std::basic_string<CharT> wide = widen<CharT>(digits);
  const basic_string<CharT> amount(wide.data(), wide.size(), a);
  impl::put_money(ostreambuf_iterator<CharT>(&buffer), punct, classes, stream, CharT('*'), amount,
                  a);
  EXPECT_EQ(stream.width(), width);  // left as it was
  return buffer.output();
}

TEST(MoneyPut, PatternCases) {
  for (const put_case& c : put_cases()) {
    SCOPED_TRACE("amount \"" + c.digits + "\", width " + std::to_string(c.width));
    EXPECT_EQ(put<char>(c.punct, c.flags, c.width, c.digits), c.text);
    EXPECT_EQ(put<char16_t>(c.punct, c.flags, c.width, c.digits), widen<char16_t>(c.text));
  }
}

TEST(MoneyPut, StopsWhenTheBufferRefuses) { EXPECT_EQ(put<char>({}, 0, 8, "12345", 4), "***1"); }

// ---- Reading ----

struct get_case {
  punctuation punct;
  bool showbase;
  std::string input;
  std::string digits;  // "kept": the caller's string keeps its text
  ios_base::iostate err;
  std::string rest;
};

constexpr ios_base::iostate kFail = ios_base::failbit;
constexpr ios_base::iostate kEof = ios_base::eofbit;

std::vector<get_case> get_cases() {
  punctuation signs;
  signs.positive = "+";
  signs.negative = "-";
  signs.neg = kSignSymbolValue;
  punctuation parenthesised = signs;
  parenthesised.positive = "";
  parenthesised.negative = "()";
  punctuation sign_last;  // the sign after the value
  sign_last.positive = "+";
  sign_last.neg = {{money_base::value, money_base::sign, money_base::none, money_base::none}};
  punctuation dollar;
  dollar.symbol = "$";
  punctuation dollar_space = dollar;
  dollar_space.neg = kSymbolSpaceValue;
  punctuation grouped_fraction = grouped3();
  grouped_fraction.point = '.';
  grouped_fraction.frac = 2;
  punctuation one_digit_groups;
  one_digit_groups.separator = ',';
  one_digit_groups.grouping = "\1";
  std::string many_groups = "1";
  for (int i = 0; i < 129; ++i) many_groups += ",1";
  std::string most_groups = "1";
  for (int i = 0; i < 128; ++i) most_groups += ",1";
  return {
      // The neutral punctuation.
      {{}, false, "", "kept", kEof, ""},
      {{}, false, "123", "123", kEof, ""},
      {{}, false, "123x", "123", 0, "x"},
      {{}, false, "  123 ", "123", kEof, ""},  // ' ' is the decimal point, 0 digits follow
      {{}, false, "  123", "123", kEof, ""},
      {{}, false, "x", "kept", kFail, "x"},
      {{}, false, "-5", "kept", kFail, "-5"},
      {{}, false, "123 45", "kept", kFail | kEof, ""},
      {{}, false, "123 x", "123", 0, "x"},  // an empty fraction has the 0 digits asked for
      // Grouping.
      {grouped3(), false, "1,234", "1234", kEof, ""},
      {grouped3(), false, "1,234,567;", "1234567", 0, ";"},
      {grouped3(), false, "1234", "1234", kEof, ""},
      {grouped3(), false, "12,34", "kept", kFail | kEof, ""},
      {grouped3(), false, "1,234,5", "kept", kFail | kEof, ""},
      {grouped3(), false, "1234,567", "kept", kFail | kEof, ""},
      {grouped3(), false, "1,,234", "kept", kFail | kEof, ""},
      {grouped3(), false, "1,234,", "kept", kFail | kEof, ""},
      {grouped3(), false, ",234", "kept", kFail, ",234"},
      {one_digit_groups, false, most_groups, std::string(129, '1'), kEof, ""},
      {one_digit_groups, false, many_groups, "kept", kFail, ",1"},
      // Fraction digits.
      {grouped_fraction, false, "1,234.56", "123456", kEof, ""},
      {grouped_fraction, false, "1", "100", kEof, ""},
      {grouped_fraction, false, "0.05", "005", kEof, ""},
      {grouped_fraction, false, "1.2", "kept", kFail | kEof, ""},
      {grouped_fraction, false, "1.234", "kept", kFail | kEof, ""},
      // Signs.
      {signs, false, "-12", "-12", kEof, ""},
      {signs, false, "+12", "12", kEof, ""},
      {signs, false, "12", "kept", kFail, "12"},
      {parenthesised, false, "(12)", "-12", kEof, ""},
      {parenthesised, false, "(12", "kept", kFail | kEof, ""},
      {parenthesised, false, "12", "12", kEof, ""},
      {sign_last, false, "12", "-12", kEof, ""},  // at the end, only a negative sign is left
      {sign_last, false, "12+", "12", kEof, ""},
      // Currency symbol: required under showbase only.
      {dollar, true, "$12", "12", kEof, ""},
      {dollar, false, "$12", "12", kEof, ""},
      {dollar, false, "12", "12", kEof, ""},
      {dollar, true, "12", "kept", kFail | kEof, ""},
      {dollar_space, true, "$ 12", "12", kEof, ""},
      {dollar_space, true, "$  12", "12", kEof, ""},
      {dollar_space, true, "$12", "kept", kFail, "12"},
  };
}

template <class CharT>
void check_get(const get_case& c) {
  testing::counting_allocator a;
  const test_punct<CharT> punct(c.punct);
  const ctype<CharT> classes;
  text_buffer<CharT> buffer(widen<CharT>(c.input));
  const std::basic_string<CharT> kept = widen<CharT>("kept");
  basic_string<CharT> digits(kept.data(), kept.size(), a);
  ios_base::iostate err = ios_base::goodbit;
  impl::get_money(istreambuf_iterator<CharT>(&buffer), istreambuf_iterator<CharT>(), punct, classes,
                  c.showbase, err, digits, a);
  EXPECT_EQ(err, c.err);
  const std::basic_string<CharT> want = widen<CharT>(c.digits);
  EXPECT_EQ(std::basic_string<CharT>(digits.data(), digits.size()), want);
  EXPECT_EQ(buffer.rest(), widen<CharT>(c.rest));
}

TEST(MoneyGet, PatternCases) {
  for (const get_case& c : get_cases()) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    check_get<char>(c);
    check_get<char16_t>(c);
  }
}

TEST(MoneyGet, StoringIntoAReadOnlyStringRaises) {
  testing::counting_allocator a;
  const test_punct<char> punct{punctuation{}};
  const ctype<char> classes;
  text_buffer<char> buffer("42");
  basic_string<char> view = basic_string<char>::view("kept");
  ios_base::iostate err = ios_base::goodbit;
  EXPECT_THROW(impl::get_money(istreambuf_iterator<char>(&buffer), istreambuf_iterator<char>(),
                               punct, classes, false, err, view, a),
               rvalue_error);
}

TEST(MoneyGet, GroupCheck) {
  const basic_string<char> three_two("\3\2");
  const basic_string<char> high("\310");  // 200: compared unsigned
  const struct {
    std::vector<std::uint64_t> groups;
    const basic_string<char>* grouping;
    bool fits;
  } cases[] = {
      {{}, &three_two, true},
      {{2, 2, 2, 3}, &three_two, true},
      {{1, 2, 3}, &three_two, true},
      {{3, 2, 3}, &three_two, false},  // the leftmost group exceeds 2
      {{2, 3, 3}, &three_two, false},
      {{150, 200}, &high, true},
      {{201, 200}, &high, false},
      {{300, 200}, &high, false},  // counts are not cut to a byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(impl::groups_fit(c.groups.data(), c.groups.size(), *c.grouping), c.fits);
  }
}

TEST(MoneyPunct, NeutralValues) {
  testing::counting_allocator a;
  const moneypunct<char16_t, true> punct;
  EXPECT_EQ(punct.decimal_point(), u' ');
  EXPECT_EQ(punct.thousands_sep(), u' ');
  EXPECT_TRUE(punct.grouping(a).empty());
  EXPECT_TRUE(punct.curr_symbol(a).empty());
  EXPECT_TRUE(punct.positive_sign(a).empty());
  EXPECT_TRUE(punct.negative_sign(a).empty());
  EXPECT_EQ(punct.frac_digits(), 0);
  for (const pattern& p : {punct.pos_format(), punct.neg_format()}) {
    EXPECT_EQ(p.field[0], money_base::symbol);
    EXPECT_EQ(p.field[1], money_base::sign);
    EXPECT_EQ(p.field[2], money_base::none);
    EXPECT_EQ(p.field[3], money_base::value);
  }
  EXPECT_EQ((moneypunct<char, true>::id), 4u);
  EXPECT_EQ((moneypunct<char, false>::id), 5u);
  EXPECT_EQ((moneypunct<char16_t, true>::id), 17u);
  EXPECT_EQ((moneypunct<char16_t, false>::id), 18u);
}

// ---- The facets of the neutral locale ----

TEST(MoneyFacets, ThroughTheNeutralLocale) {
  const locale loc;
  ASSERT_NE(has_facet<money_put<char>>(loc), nullptr);
  ASSERT_NE(has_facet<money_get<char16_t>>(loc), nullptr);
  EXPECT_NE((dynamic_cast<const moneypunct<char, true>*>(has_facet(loc, 4))), nullptr);
  EXPECT_NE((dynamic_cast<const moneypunct<char, false>*>(has_facet(loc, 5))), nullptr);
  EXPECT_NE((dynamic_cast<const moneypunct<char16_t, true>*>(has_facet(loc, 17))), nullptr);
  EXPECT_NE((dynamic_cast<const moneypunct<char16_t, false>*>(has_facet(loc, 18))), nullptr);

  test_stream stream;
  stream.width(8);
  stream.flags(ios_base::left);
  text_buffer<char> out;
  const basic_string<char> amount("-12345");
  for (bool intl : {false, true}) {
    use_facet<money_put<char>>(loc).put(ostreambuf_iterator<char>(&out), intl, stream, '.', amount);
  }
  EXPECT_EQ(out.output(), "12345...12345...");

  text_buffer<char16_t> in(u"987 x");
  basic_string<char16_t> digits;
  ios_base::iostate err = ios_base::goodbit;
  use_facet<money_get<char16_t>>(loc).get(istreambuf_iterator<char16_t>(&in),
                                          istreambuf_iterator<char16_t>(), true, stream, err,
                                          digits);
  EXPECT_EQ(err, ios_base::goodbit);
  EXPECT_EQ(digits.compare(u"987"), 0);
  EXPECT_EQ(in.rest(), u"x");
}

}  // namespace
}  // namespace zqtc
