#include "zqt/base/num_get.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "zqt/base/locale.h"
#include "zqt/base/num_put.h"
#include "zqt/base/sstream.h"
#include "zqt/testing/facet_doubles.h"

namespace {

using zqtc::ios_base;
using zqtc::testing::test_stream;
using zqtc::testing::text_buffer;
using zqtc::testing::widen;

constexpr ios_base::iostate kFail = ios_base::failbit;
constexpr ios_base::iostate kEof = ios_base::eofbit;

// The outcome of one get: the value, the state word and what was left.
template <class V, class CharT = char>
struct got {
  V value;
  ios_base::iostate state;
  std::basic_string<CharT> rest;
};

template <class V, class CharT = char>
got<V, CharT> get(const std::basic_string<CharT>& text, ios_base::fmtflags flags, V initial = V()) {
  text_buffer<CharT> buffer(text);
  test_stream stream;
  stream.flags(flags);
  got<V, CharT> g{initial, 0x80, {}};
  using iter = zqtc::istreambuf_iterator<CharT>;
  const auto& f = zqtc::use_facet<zqtc::num_get<CharT>>(zqtc::locale());
  f.get(iter(&buffer), iter(), stream, g.state, g.value);
  g.rest = buffer.rest();
  return g;
}

template <class V>
got<V> get(const char* text, ios_base::fmtflags flags = ios_base::dec, V initial = V()) {
  return get<V, char>(std::string(text), flags, initial);
}

struct integer_case {
  const char* text;
  ios_base::fmtflags flags;
  std::int64_t value;  // for the destination of the test
  ios_base::iostate state;
  const char* rest;
};

constexpr ios_base::fmtflags kDec = ios_base::dec;
constexpr ios_base::fmtflags kHex = ios_base::hex;
constexpr ios_base::fmtflags kOct = ios_base::oct;
constexpr ios_base::fmtflags kAny = 0;  // no single base: the prefix decides

template <class V>
void check_integer_cases(const integer_case* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const integer_case& c = cases[i];
    const got<V> g = get<V>(c.text, c.flags, static_cast<V>(99));
    EXPECT_EQ(g.value, static_cast<V>(c.value)) << c.text;
    EXPECT_EQ(g.state, c.state) << c.text;
    EXPECT_EQ(g.rest, c.rest) << c.text;
  }
}

TEST(NumGet, SignedLimitsSaturate) {
  const integer_case kCases[] = {
      {"2147483647", kDec, 2147483647, kEof, ""},
      {"2147483648", kDec, 2147483647, kFail | kEof, ""},
      {"-2147483648", kDec, -2147483648LL, kEof, ""},
      {"-2147483649", kDec, -2147483648LL, kFail | kEof, ""},
      {"99999999999999999999 ", kDec, 2147483647, kFail, " "},
      {"-7fffffff", kHex, -2147483647, kEof, ""},
      {"80000000", kHex, 2147483647, kFail | kEof, ""},
      {"+12x", kDec, 12, 0, "x"},
      {"-0", kDec, 0, kEof, ""},
      {" 1", kDec, 99, kFail, " 1"},
      {"-", kDec, 99, kFail | kEof, ""},
      {"+-1", kDec, 99, kFail, "-1"},
      {"", kDec, 99, kFail | kEof, ""},
  };
  check_integer_cases<std::int32_t>(kCases, std::size(kCases));
}

TEST(NumGet, UnsignedLimitsSaturateAndNegativesWrap) {
  const integer_case kCases32[] = {
      {"-1", kDec, 4294967295LL, kEof, ""},
      {"4294967295", kDec, 4294967295LL, kEof, ""},
      {"4294967296", kDec, 4294967295LL, kFail | kEof, ""},
      {"-4294967295", kDec, 1, kEof, ""},
      {"-4294967296", kDec, 4294967295LL, kFail | kEof, ""},
  };
  check_integer_cases<std::uint32_t>(kCases32, std::size(kCases32));
  const integer_case kCases16[] = {
      {"65535", kDec, 65535, kEof, ""},
      {"65536", kDec, 65535, kFail | kEof, ""},
      {"-1", kDec, 65535, kEof, ""},
      {"0x10000", kAny, 65535, kFail | kEof, ""},
  };
  check_integer_cases<std::uint16_t>(kCases16, std::size(kCases16));
}

TEST(NumGet, BaseFromFlagsOrPrefix) {
  const integer_case kCases[] = {
      {"0x1A", kAny, 26, kEof, ""},
      {"0X1a;", kAny, 26, 0, ";"},
      {"017", kAny, 15, kEof, ""},
      {"08", kAny, 0, 0, "8"},
      {"0", kAny, 0, kEof, ""},
      {"0x", kAny, 99, kFail | kEof, ""},
      {"0xg", kAny, 99, kFail, "g"},
      {"-0x10", kAny, -16, kEof, ""},
      {"19", kAny, 19, kEof, ""},
      {"1f", kHex, 31, kEof, ""},
      {"0x1f", kHex, 31, kEof, ""},
      {"0X", kHex, 99, kFail | kEof, ""},
      {"0g", kHex, 0, 0, "g"},
      {"0", kHex, 0, kEof, ""},
      {"ff", kDec, 99, kFail, "ff"},
      {"0x10", kDec, 0, 0, "x10"},
      {"778", kOct, 63, 0, "8"},
      {"0x10", kOct, 0, 0, "x10"},
      {"12", kHex | kOct, 12, kEof, ""},  // several base flags: the prefix decides
      {"012", kHex | kDec, 10, kEof, ""},
  };
  check_integer_cases<std::int64_t>(kCases, std::size(kCases));
}

// Random numbers in every base beside strtoll and strtoull: value,
// characters taken and the range error. strtoll's prefix rules agree with
// the facet except that "0x" without a hexadecimal digit after it is taken
// by the facet (and fails) where strtoll stops after the 0; such texts are
// not generated here.
TEST(NumGet, IntegersMatchStrtoll) {
  std::mt19937_64 random(17);
  const char* kDigits = "0123456789abcdefABCDEF";
  for (int i = 0; i < 40000; ++i) {
    const int base_choice = static_cast<int>(random() % 4);
    const int base = base_choice == 0 ? 0 : (base_choice == 1 ? 8 : (base_choice == 2 ? 10 : 16));
    const ios_base::fmtflags flags =
        base == 0 ? kAny : (base == 8 ? kOct : (base == 10 ? kDec : kHex));
    std::string text;
    const int sign = static_cast<int>(random() % 3);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    const int effective = base == 0 ? (random() % 3 == 0 ? 16 : 10) : base;
    if (effective == 16 && (base == 0 || random() % 2 == 0))
      text += (random() & 1) != 0 ? "0x" : "0X";
    const int length = 1 + static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) {
      text += kDigits[random() % static_cast<unsigned>(effective == 16 ? 22 : effective)];
    }
    if (random() % 2 == 0) text += "z9";

    char* end = nullptr;
    errno = 0;
    const long long expected_signed = std::strtoll(text.c_str(), &end, base);
    const bool signed_range = errno == ERANGE;
    const std::size_t taken = static_cast<std::size_t>(end - text.c_str());
    const got<std::int64_t> s = get<std::int64_t>(text.c_str(), flags);
    ASSERT_EQ(s.value, expected_signed) << text;
    ASSERT_EQ((s.state & kFail) != 0, signed_range) << text;
    ASSERT_EQ(s.rest, text.substr(taken)) << text;

    errno = 0;
    const unsigned long long expected_unsigned = std::strtoull(text.c_str(), &end, base);
    const bool unsigned_range = errno == ERANGE;
    const got<std::uint64_t> u = get<std::uint64_t>(text.c_str(), flags);
    ASSERT_EQ(u.value, expected_unsigned) << text;
    ASSERT_EQ((u.state & kFail) != 0, unsigned_range) << text;

    // 32-bit destinations: strtoll's value limited to the range.
    const got<std::int32_t> s32 = get<std::int32_t>(text.c_str(), flags);
    const long long clamped = expected_signed < INT32_MIN   ? INT32_MIN
                              : expected_signed > INT32_MAX ? INT32_MAX
                                                            : expected_signed;
    ASSERT_EQ(s32.value, clamped) << text;
    ASSERT_EQ((s32.state & kFail) != 0, signed_range || clamped != expected_signed) << text;
  }
}

TEST(NumGet, PointersReadAsUnsigned) {
  int object = 0;
  void* const p = &object;
  text_buffer<char> out;
  test_stream stream;
  zqtc::use_facet<zqtc::num_put<char>>(zqtc::locale())
      .put(zqtc::ostreambuf_iterator<char>(&out), stream, ' ', static_cast<const void*>(p));
  const got<void*> back = get<void*>(out.output().c_str(), kAny);
  EXPECT_EQ(back.value, p);
  EXPECT_EQ(back.state, kEof);
  const got<void*> bad = get<void*>("0x", kAny, p);
  EXPECT_EQ(bad.value, p);
  EXPECT_EQ(bad.state, kFail | kEof);
  const got<void*> hex = get<void*>("ff", kHex);
  EXPECT_EQ(hex.value, reinterpret_cast<void*>(std::uintptr_t{255}));
}

TEST(NumGet, Booleans) {
  struct bool_case {
    const char* text;
    ios_base::fmtflags flags;
    bool value;  // initial value false
    ios_base::iostate state;
    const char* rest;
  };
  const bool_case kCases[] = {
      {"true", ios_base::boolalpha, true, kEof, ""},
      {"false!", ios_base::boolalpha, false, 0, "!"},
      {"truex", ios_base::boolalpha, true, 0, "x"},
      {"tru", ios_base::boolalpha, false, kFail | kEof, ""},
      {"trux", ios_base::boolalpha, false, kFail | kEof, ""},
      {"fx", ios_base::boolalpha, false, kFail | kEof, ""},
      {"fx!", ios_base::boolalpha, false, kFail, "!"},
      {"", ios_base::boolalpha, false, kFail | kEof, ""},
      {"True", ios_base::boolalpha, false, kFail, "rue"},
      {"1", kDec, true, kEof, ""},
      {"0 ", kDec, false, 0, " "},
      {"2", kDec, false, kFail | kEof, ""},
      {"-1", kDec, false, kFail | kEof, ""},
      {"true", kDec, false, kFail, "true"},
  };
  for (const auto& c : kCases) {
    const got<bool> g = get<bool>(c.text, c.flags, false);
    EXPECT_EQ(g.value, c.value) << c.text;
    EXPECT_EQ(g.state, c.state) << c.text;
    EXPECT_EQ(g.rest, c.rest) << c.text;
  }
  EXPECT_TRUE((get<bool>("2", kDec, true).value));  // unchanged on failure
  const got<bool, char16_t> wide = get<bool, char16_t>(u"false", ios_base::boolalpha, true);
  EXPECT_FALSE(wide.value);
  EXPECT_EQ(wide.state, kEof);
}

TEST(NumGet, FloatingPointSyntax) {
  struct float_case {
    const char* text;
    double value;  // initial 99
    ios_base::iostate state;
    const char* rest;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const float_case kCases[] = {
      {"-.5", -0.5, kEof, ""},       {"5.", 5.0, kEof, ""},       {".", 99, kFail | kEof, ""},
      {".x", 99, kFail, "x"},        {"1e5", 100000.0, kEof, ""}, {"1e", 99, kFail | kEof, ""},
      {"1e+", 99, kFail | kEof, ""}, {"1ex", 99, kFail, "x"},     {"1E-2;", 0.01, 0, ";"},
      {"+3", 3.0, kEof, ""},         {"1e999", inf, kEof, ""},    {"-1e999", -inf, kEof, ""},
      {"1e-999", 0.0, kEof, ""},     {"12", 12.0, kEof, ""},      {"1.2.3", 1.2, 0, ".3"},
      {"1,5", 1.0, 0, ",5"},         {" 1", 99, kFail, " 1"},     {"-", 99, kFail | kEof, ""},
      {"+-1", 99, kFail, "-1"},      {"inf", 99, kFail, "inf"},   {"0x1p3", 0.0, 0, "x1p3"},
      {"1e 3", 99, kFail, " 3"},
  };
  for (const auto& c : kCases) {
    const got<double> g = get<double>(c.text, kDec, 99.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(g.value), std::bit_cast<std::uint64_t>(c.value))
        << c.text << " gave " << g.value;
    EXPECT_EQ(g.state, c.state) << c.text;
    EXPECT_EQ(g.rest, c.rest) << c.text;
  }
  // Negative zero keeps its sign; 17 digits keep only the first 15.
  EXPECT_TRUE(std::signbit(get<double>("-0.0").value));
  EXPECT_EQ(get<double>("12345678901234567").value, 123456789012345e2);
  const got<float> f = get<float>("3.4e39", kDec, 1.0f);
  EXPECT_EQ(f.value, std::numeric_limits<float>::infinity());
  EXPECT_EQ(f.state, kEof);
}

// Random texts of at most 15 significant digits beside strtod and strtof:
// the value and the characters taken.
TEST(NumGet, FloatingPointMatchesStrtod) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    const int sign = static_cast<int>(random() % 3);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    const int digits = 1 + static_cast<int>(random() % 15);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (point == digits) text += '.';
    if (random() % 2 == 0) {
      text += (random() & 1) != 0 ? 'e' : 'E';
      const int esign = static_cast<int>(random() % 3);
      if (esign == 1) text += '-';
      if (esign == 2) text += '+';
      text += std::to_string(random() % 330);
    }
    if (random() % 2 == 0) text += ";";

    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    const auto taken = static_cast<std::size_t>(end - text.c_str());
    const got<double> g = get<double>(text.c_str());
    ASSERT_EQ(std::bit_cast<std::uint64_t>(g.value), std::bit_cast<std::uint64_t>(expected))
        << text;
    ASSERT_EQ(g.state & kFail, 0u) << text;
    ASSERT_EQ(g.rest, text.substr(taken)) << text;
    const got<float> f = get<float>(text.c_str());
    ASSERT_EQ(std::bit_cast<std::uint32_t>(f.value),
              std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)))
        << text;
  }
}

// Through a string stream, with white space skipped by the stream: the
// same values and states as a standard string stream.
TEST(NumGet, StreamsReadThroughTheFacet) {
  const char* kText = " -9223372036854775808\t18446744073709551615\n 0x7f -.5e-3 1e3 17 ";
  zqtc_adp::stringstream ours;
  ours << kText;
  std::istringstream theirs(kText);
  std::int64_t a = 0;
  std::uint64_t b = 0;
  std::int32_t c = 0;
  double d = 0;
  double e = 0;
  std::uint32_t f = 0;
  ours >> a >> b >> zqtc::hex >> c >> zqtc::dec >> d >> e >> f;
  std::int64_t ra = 0;
  std::uint64_t rb = 0;
  std::int32_t rc = 0;
  double rd = 0;
  double re = 0;
  std::uint32_t rf = 0;
  theirs >> ra >> rb >> std::hex >> rc >> std::dec >> rd >> re >> rf;
  EXPECT_EQ(a, ra);
  EXPECT_EQ(b, rb);
  EXPECT_EQ(c, rc);
  EXPECT_EQ(d, rd);
  EXPECT_EQ(e, re);
  EXPECT_EQ(f, rf);
  EXPECT_TRUE(ours.good());
  ours >> f;  // only white space is left
  EXPECT_EQ(ours.rdstate(), ios_base::eofbit | ios_base::failbit);
}

// The 2-byte facet reads the same numbers from zero-extended text.
TEST(NumGet, WideFacetReadsTheSameNumbers) {
  for (const char* text : {"0x1A", "-17;", "4294967296", "1.5e3", "-.25x", "1e", "08"}) {
    const got<std::int64_t> narrow_int = get<std::int64_t>(text, kAny);
    const auto wide_int = get<std::int64_t, char16_t>(widen<char16_t>(text), kAny);
    EXPECT_EQ(wide_int.value, narrow_int.value) << text;
    EXPECT_EQ(wide_int.state, narrow_int.state) << text;
    EXPECT_EQ(wide_int.rest, widen<char16_t>(narrow_int.rest)) << text;
    const got<double> narrow_double = get<double>(text, kAny);
    const auto wide_double = get<double, char16_t>(widen<char16_t>(text), kAny);
    EXPECT_EQ(wide_double.value, narrow_double.value) << text;
    EXPECT_EQ(wide_double.state, narrow_double.state) << text;
    EXPECT_EQ(wide_double.rest, widen<char16_t>(narrow_double.rest)) << text;
  }
  // Codes above 127 are no digits, whatever their low byte.
  const auto high = get<std::int32_t, char16_t>(u"1\u0132", kDec);
  EXPECT_EQ(high.value, 1);
  EXPECT_EQ(high.rest, u"\u0132");
}

}  // namespace
