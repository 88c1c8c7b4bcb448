#include "zqt/base/num_put.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <limits>
#include <sstream>
#include <string>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/locale.h"
#include "zqt/base/sstream.h"
#include "zqt/testing/allocator_and_crash_doubles.h"
#include "zqt/testing/facet_doubles.h"

namespace {

using zqtc::ios_base;
using zqtc::testing::test_stream;
using zqtc::testing::text_buffer;
using zqtc::testing::widen;

template <class CharT>
const zqtc::num_put<CharT>& facet() {
  return zqtc::use_facet<zqtc::num_put<CharT>>(zqtc::locale());
}

// Writes `value` through the facet of CharT with the given stream settings;
// the text and, in `width_after`, the stream's width afterwards.
template <class CharT, class V>
std::basic_string<CharT> put(V value, ios_base::fmtflags flags, zqtc::streamsize width = 0,
                             CharT fill = CharT(' '), zqtc::streamsize precision = 6,
                             zqtc::streamsize* width_after = nullptr) {
  text_buffer<CharT> buffer;
  test_stream stream;
  stream.flags(flags);
  stream.width(width);
  stream.precision(precision);
  zqtc::ostreambuf_iterator<CharT> out(&buffer);
  out = facet<CharT>().put(out, stream, fill, value);
  EXPECT_FALSE(out.failed());
  if (width_after != nullptr) *width_after = stream.width();
  return buffer.output();
}

// The same flags on a standard stream.
std::ios_base::fmtflags standard_flags(ios_base::fmtflags f) {
  std::ios_base::fmtflags s{};
  const struct {
    ios_base::fmtflags ours;
    std::ios_base::fmtflags theirs;
  } kMap[] = {
      {ios_base::boolalpha, std::ios_base::boolalpha},
      {ios_base::dec, std::ios_base::dec},
      {ios_base::fixed, std::ios_base::fixed},
      {ios_base::hex, std::ios_base::hex},
      {ios_base::internal, std::ios_base::internal},
      {ios_base::left, std::ios_base::left},
      {ios_base::oct, std::ios_base::oct},
      {ios_base::right, std::ios_base::right},
      {ios_base::scientific, std::ios_base::scientific},
      {ios_base::showbase, std::ios_base::showbase},
      {ios_base::showpoint, std::ios_base::showpoint},
      {ios_base::showpos, std::ios_base::showpos},
      {ios_base::uppercase, std::ios_base::uppercase},
  };
  for (const auto& m : kMap) {
    if ((f & m.ours) != 0) s |= m.theirs;
  }
  return s;
}

template <class V>
std::string standard_put(V value, ios_base::fmtflags flags, zqtc::streamsize width, char fill,
                         zqtc::streamsize precision = 6) {
  std::ostringstream s;
  s.flags(standard_flags(flags));
  s.width(width);
  s.fill(fill);
  s.precision(precision);
  s << value;
  return s.str();
}

// Where this system deliberately differs from the standard streams:
// showpos on unsigned values and the base prefix of a zero.
template <class V>
bool deliberately_different(V value, ios_base::fmtflags f) {
  const ios_base::fmtflags base = f & ios_base::basefield;
  const bool decimal = base != ios_base::hex && base != ios_base::oct;
  if (std::is_unsigned_v<V> && decimal && (f & ios_base::showpos) != 0) return true;
  // A zero under hex or oct (or both) shows its prefix and has no '+'.
  if (value != 0 || (f & (ios_base::hex | ios_base::oct)) == 0) return false;
  return (f & ios_base::showbase) != 0 || ((f & ios_base::showpos) != 0 && decimal);
}

// Every combination of base, prefix, sign, case, adjustment, width and fill
// over the limits of each integer width, beside std::ostringstream.
template <class V>
void compare_integers_with_ostringstream() {
  const V kValues[] = {0,
                       1,
                       static_cast<V>(-1),
                       42,
                       static_cast<V>(-42),
                       255,
                       8,
                       static_cast<V>(1234567),
                       std::numeric_limits<V>::min(),
                       std::numeric_limits<V>::max(),
                       static_cast<V>(std::numeric_limits<V>::max() / 3)};
  const ios_base::fmtflags kBases[] = {0, ios_base::dec, ios_base::hex, ios_base::oct,
                                       ios_base::hex | ios_base::oct};
  const ios_base::fmtflags kAdjust[] = {0, ios_base::left, ios_base::right, ios_base::internal,
                                        ios_base::left | ios_base::internal};
  int compared = 0;
  for (const V v : kValues) {
    for (const auto base : kBases) {
      for (const auto adjust : kAdjust) {
        for (int extra = 0; extra < 8; ++extra) {
          const ios_base::fmtflags f = base | adjust | ((extra & 1) != 0 ? ios_base::showbase : 0) |
                                       ((extra & 2) != 0 ? ios_base::showpos : 0) |
                                       ((extra & 4) != 0 ? ios_base::uppercase : 0);
          if (deliberately_different(v, f)) continue;
          for (const zqtc::streamsize width : {0, 1, 5, 12, 30}) {
            const char fill = width == 12 ? '*' : ' ';
            ASSERT_EQ(put<char>(v, f, width, fill), standard_put(v, f, width, fill))
                << +v << " flags " << std::hex << f << std::dec << " width " << width;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST(NumPut, IntegersMatchOstringstream) {
  compare_integers_with_ostringstream<std::int32_t>();
  compare_integers_with_ostringstream<std::uint32_t>();
  compare_integers_with_ostringstream<std::int64_t>();
  compare_integers_with_ostringstream<std::uint64_t>();
}

TEST(NumPut, IntegersMatchPrintf) {
  char text[64];
  for (const std::int64_t v : {std::int64_t{0}, std::int64_t{-7}, std::int64_t{1} << 40,
                               std::numeric_limits<std::int64_t>::min()}) {
    std::snprintf(text, sizeof text, "%+" PRId64, v);
    EXPECT_EQ(put<char>(v, ios_base::showpos), text);
    std::snprintf(text, sizeof text, "%-24" PRId64, v);
    EXPECT_EQ(put<char>(v, ios_base::left, 24), text);
    if (v == 0) continue;  // printf writes a zero without its prefix
    const auto u = static_cast<std::uint64_t>(v);
    std::snprintf(text, sizeof text, "%#" PRIo64, u);
    EXPECT_EQ(put<char>(u, ios_base::oct | ios_base::showbase), text);
    std::snprintf(text, sizeof text, "%#" PRIX64, u);
    EXPECT_EQ(put<char>(u, ios_base::hex | ios_base::showbase | ios_base::uppercase), text);
  }
}

// The behaviour that differs from common practice on purpose.
TEST(NumPut, DeliberateIntegerRules) {
  const auto showbase = ios_base::showbase;
  EXPECT_EQ(put<char>(std::uint32_t{5}, ios_base::showpos), "+5");
  EXPECT_EQ(put<char>(std::uint64_t{0}, ios_base::showpos), "+0");
  EXPECT_EQ(put<char>(std::int32_t{0}, ios_base::showpos), "+0");
  EXPECT_EQ(put<char>(std::int32_t{0}, ios_base::hex | showbase), "0x0");
  EXPECT_EQ(put<char>(std::int32_t{0}, ios_base::hex | showbase | ios_base::uppercase), "0X0");
  EXPECT_EQ(put<char>(std::int32_t{0}, ios_base::oct | showbase), "00");
  EXPECT_EQ(put<char>(std::int32_t{0}, ios_base::hex | ios_base::oct | showbase), "0x0");
  EXPECT_EQ(put<char>(std::int32_t{0}, ios_base::hex | ios_base::showpos), "0");
  EXPECT_EQ(put<char>(std::int32_t{8}, ios_base::oct | showbase), "010");
  EXPECT_EQ(put<char>(std::int32_t{-2147483647 - 1}, ios_base::dec), "-2147483648");
  EXPECT_EQ(
      put<char>(std::int32_t{-2147483647 - 1}, ios_base::hex | showbase | ios_base::uppercase),
      "0X80000000");
  EXPECT_EQ(put<char>(std::int32_t{255}, ios_base::hex | showbase | ios_base::internal, 8, '0'),
            "0x0000ff");
  EXPECT_EQ(put<char>(std::int32_t{-42}, ios_base::internal, 6, '*'), "-***42");
  EXPECT_EQ(put<char>(std::int32_t{-42}, ios_base::left, 6, '*'), "-42***");
  EXPECT_EQ(put<char>(std::uint32_t{7}, ios_base::showpos | ios_base::internal, 4, '.'), "+..7");
  EXPECT_EQ(put<char>(std::int32_t{0}, ios_base::oct | showbase | ios_base::internal, 4, '.'),
            "..00");
}

TEST(NumPut, WidthAppliesToOneValue) {
  zqtc::streamsize after = -1;
  EXPECT_EQ(put<char>(std::int32_t{12}, ios_base::dec, 5, '.', 6, &after), "...12");
  EXPECT_EQ(after, 0);
  EXPECT_EQ(put<char>(std::int32_t{123456}, ios_base::dec, 3, '.', 6, &after), "123456");
  EXPECT_EQ(after, 0);
  EXPECT_EQ(put<char>(1.5, ios_base::dec, 5, '.', 6, &after), "..1.5");
  EXPECT_EQ(after, 0);
  EXPECT_EQ(put<char>(std::int32_t{-1}, ios_base::dec, -4, '.'), "-1");
  EXPECT_EQ(put<char>(std::int32_t{1}, ios_base::dec, 100, '.').size(), 100u);
}

TEST(NumPut, PointersAreEighteenCharacters) {
  int object = 0;
  const void* kPointers[] = {nullptr, &object, reinterpret_cast<const void*>(std::uintptr_t{0xabc}),
                             reinterpret_cast<const void*>(~std::uintptr_t{0})};
  char expected[32];
  for (const void* p : kPointers) {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    std::snprintf(expected, sizeof expected, "0x%016" PRIx64, bits);
    for (const ios_base::fmtflags f :
         {ios_base::dec, ios_base::oct | ios_base::left, ios_base::showpos, ios_base::hex}) {
      text_buffer<char> buffer;
      test_stream stream;
      stream.flags(f);
      stream.width(30);
      zqtc::ostreambuf_iterator<char> out(&buffer);
      facet<char>().put(out, stream, '*', p);
      EXPECT_EQ(buffer.output(), expected);
      EXPECT_EQ(stream.flags(), f);
      EXPECT_EQ(stream.width(), 0);
    }
    std::snprintf(expected, sizeof expected, "0X%016" PRIX64, bits);
    EXPECT_EQ(put<char>(p, ios_base::uppercase), expected);
    EXPECT_EQ(put<char16_t>(p, ios_base::uppercase), widen<char16_t>(expected));
  }
  EXPECT_EQ(put<char>(static_cast<const void*>(nullptr), 0), "0x0000000000000000");
}

TEST(NumPut, Booleans) {
  EXPECT_EQ(put<char>(true, ios_base::boolalpha | ios_base::left, 6, '_'), "true__");
  EXPECT_EQ(put<char>(true, ios_base::boolalpha, 6, '_'), "__true");
  EXPECT_EQ(put<char>(false, ios_base::boolalpha | ios_base::internal, 7, '_'), "__false");
  EXPECT_EQ(put<char>(false, ios_base::boolalpha, 2, '_'), "false");
  EXPECT_EQ(put<char>(true, 0), "1");
  EXPECT_EQ(put<char>(false, ios_base::showpos), "+0");
  EXPECT_EQ(put<char16_t>(true, ios_base::boolalpha), u"true");
  zqtc::streamsize after = -1;
  put<char>(true, ios_base::boolalpha, 9, ' ', 6, &after);
  EXPECT_EQ(after, 0);
}

// Floating-point values whose digits are exact, beside std::ostringstream,
// with padding and signs.
TEST(NumPut, FloatingPointMatchesOstringstreamOnExactValues) {
  const double kValues[] = {0.0, 1.0, -2.5, 1234.5625, 0.0001, 123456789.0, 1e-5, 1e22, 0.125};
  const ios_base::fmtflags kFields[] = {0, ios_base::fixed, ios_base::scientific};
  const ios_base::fmtflags kAdjust[] = {0, ios_base::left, ios_base::internal};
  for (const double v : kValues) {
    for (const auto field : kFields) {
      for (const auto adjust : kAdjust) {
        for (const ios_base::fmtflags extra :
             {ios_base::fmtflags{0}, ios_base::showpos, ios_base::uppercase, ios_base::showpoint}) {
          for (const zqtc::streamsize precision : {0, 3, 6, 12}) {
            const ios_base::fmtflags f = field | adjust | extra;
            // The general layout takes precision 0 as 6 (see below).
            if (precision == 0 && field == 0 && extra != ios_base::showpoint) continue;
            // The general and scientific layouts cut their digits: compare
            // where the value is exact at the digits shown.
            if (field != ios_base::fixed &&
                std::strtod(standard_put(v, field | ios_base::showpoint, 0, ' ', precision).c_str(),
                            nullptr) != v) {
              continue;
            }
            ASSERT_EQ(put<char>(v, f, 16, '#', precision), standard_put(v, f, 16, '#', precision))
                << v << " flags " << std::hex << f << std::dec << " precision " << precision;
          }
        }
      }
    }
  }
}

TEST(NumPut, FloatingPointCutsGeneralDigits) {
  // Deliberately cut, not rounded (see zqt/base/number_text.h).
  EXPECT_EQ(put<char>(2.0 / 3.0, 0), "0.666666");
  EXPECT_EQ(standard_put(2.0 / 3.0, 0, 0, ' '), "0.666667");
  EXPECT_EQ(put<char>(2.0 / 3.0, ios_base::fixed), "0.666667");
  // Precision 0 in the general layout means 6 significant digits (1 with
  // showpoint), where the C library shows one.
  EXPECT_EQ(put<char>(1234.5625, 0, 0, ' ', 0), "1234.56");
  EXPECT_EQ(standard_put(1234.5625, 0, 0, ' ', 0), "1e+03");
  EXPECT_EQ(put<char>(1234.5625, ios_base::showpoint, 0, ' ', 0), "1.e+03");
  EXPECT_EQ(put<char>(-std::numeric_limits<double>::infinity(), ios_base::internal, 6, '0'),
            "-00inf");
}

// The 2-byte facet writes the same characters, each zero-extended.
TEST(NumPut, WideFacetWritesTheSameCharacters) {
  for (const ios_base::fmtflags f :
       {ios_base::dec, ios_base::hex | ios_base::showbase | ios_base::internal,
        ios_base::oct | ios_base::showpos, ios_base::fixed | ios_base::left, ios_base::scientific,
        ios_base::uppercase | ios_base::showpoint}) {
    for (const double v : {0.0, -1.25, 3e100, 1234.5, -0.001}) {
      EXPECT_EQ(put<char16_t>(v, f, 14, u'~'), widen<char16_t>(put<char>(v, f, 14, '~')));
    }
    for (const std::int64_t v : {std::int64_t{0}, std::int64_t{-99}, std::int64_t{1} << 50}) {
      EXPECT_EQ(put<char16_t>(v, f, 22, u'~'), widen<char16_t>(put<char>(v, f, 22, '~')));
      EXPECT_EQ(put<char16_t>(static_cast<std::int32_t>(v), f),
                widen<char16_t>(put<char>(static_cast<std::int32_t>(v), f)));
    }
  }
}

// Through a string stream: a line of numbers with manipulators, beside the
// same line on a standard string stream.
TEST(NumPut, StreamsWriteThroughTheFacet) {
  zqtc_adp::stringstream ours;
  std::stringstream theirs;
  const std::int64_t kIntegers[] = {7, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max()};
  for (const std::int64_t v : kIntegers) {
    ours << v << ' ' << zqtc::hex << zqtc::showbase << v << zqtc::dec << zqtc::noshowbase << ' ';
    theirs << v << ' ' << std::hex << std::showbase << v << std::dec << std::noshowbase << ' ';
    ours.width(8);
    theirs.width(8);
    ours << static_cast<std::int32_t>(v) << zqtc::left << ';' << zqtc::right;
    theirs << static_cast<std::int32_t>(v) << std::left << ';' << std::right;
  }
  ours << 1.5 << ' ' << 0.0625 << ' ' << 1e22 << ' ' << true << ' ' << zqtc::boolalpha << false;
  theirs << 1.5 << ' ' << 0.0625 << ' ' << 1e22 << ' ' << true << ' ' << std::boolalpha << false;
  const zqtc::string text = ours.str();
  EXPECT_EQ(std::string(text.data(), text.size()), theirs.str());
}

// A buffer that refuses output: the iterator reports the failure and the
// rest of the text is dropped.
TEST(NumPut, FailingBufferMarksTheIterator) {
  text_buffer<char> buffer({}, 3);
  test_stream stream;
  stream.width(10);
  zqtc::ostreambuf_iterator<char> out(&buffer);
  out = facet<char>().put(out, stream, '*', std::int64_t{-123456});
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(buffer.output(), "***");
  EXPECT_EQ(stream.width(), 0);
}

// The text of a long number lives in a string on the facet's allocator;
// when that allocator fails, the put raises and nothing is written.
TEST(NumPut, AFailedAllocationRaises) {
  zqtc::testing::recording_hooks hooks;
  zqtc::testing::counting_allocator a;
  const zqtc::num_put<char> facet(a);
  text_buffer<char> buffer;
  test_stream stream;
  stream.flags(ios_base::fixed);
  a.fail_after(0);
  EXPECT_THROW(facet.put(zqtc::ostreambuf_iterator<char>(&buffer), stream, ' ', 1e300),
               zqtc::bad_alloc);
  EXPECT_EQ(buffer.output(), "");
  a.stop_failing();
  facet.put(zqtc::ostreambuf_iterator<char>(&buffer), stream, ' ', 1e300);
  EXPECT_EQ(buffer.output().size(), 301u + 7u);
  EXPECT_EQ(a.live_blocks(), 0);
}

}  // namespace
