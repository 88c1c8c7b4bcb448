// Output streams: padded text insertion, unformatted output, strings, line
// ends, and the numbers handed to the num_put facet.
#include "zqt/base/ostream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "zqt/base/sstream.h"
#include "zqt/testing/stream_doubles.h"

namespace zqtc {
namespace {

using testing::scripted_buffer;

TEST(OutputStream, TextInsertionPadsToTheWidthOnce) {
  struct case_t {
    const char* text;
    streamsize width;
    ios_base::fmtflags adjust;
    const char* expected;
  };
  const case_t cases[] = {
      {"ab", 5, 0, "***ab"},
      {"ab", 5, ios_base::right, "***ab"},
      {"ab", 5, ios_base::left, "ab***"},
      {"ab", 5, ios_base::internal, "***ab"},
      {"ab", 5, ios_base::left | ios_base::right, "***ab"},  // not exactly left
      {"ab", 2, ios_base::left, "ab"},
      {"ab", 1, 0, "ab"},
      {"ab", -3, 0, "ab"},
      {"", 3, 0, "***"},
  };
  for (const case_t& c : cases) {
    scripted_buffer b("", 3);
    ostream out(&b);
    out.fill('*');
    out.setf(c.adjust, ios_base::adjustfield);
    out.width(c.width);
    out << c.text;
    EXPECT_EQ(b.written(), c.expected) << c.text << " width " << c.width;
    EXPECT_EQ(out.width(), 0);
    out << "c";  // the width applied to one insertion only
    EXPECT_EQ(b.written(), std::string(c.expected) + "c");
  }
}

TEST(OutputStream, AFillThatCannotBeWrittenStopsTheText) {
  scripted_buffer right_aligned("", 2);
  right_aligned.accept = 2;
  ostream out(&right_aligned);
  out.width(6);
  out << "ab";
  EXPECT_EQ(out.rdstate(), ios_base::badbit);
  EXPECT_EQ(right_aligned.written().find('a'), std::string::npos);

  scripted_buffer left_aligned("", 2);
  left_aligned.accept = 3;
  ostream left_out(&left_aligned);
  left_out << left;
  left_out.width(6);
  left_out << "ab";
  EXPECT_EQ(left_out.rdstate(), ios_base::badbit);
  EXPECT_EQ(left_aligned.written().substr(0, 2), "ab");
}

TEST(OutputStream, UnformattedOutputIgnoresWidthAndFill) {
  scripted_buffer b("", 3);
  ostream out(&b);
  out.width(8);
  out.put('x').write("yz", 2);
  out << string("s t", allocator::get_default());
  EXPECT_EQ(b.written(), "xyzs t");
  EXPECT_EQ(out.width(), 8);

  string with_nul("a", allocator::get_default());
  with_nul.push_back('\0');
  with_nul.push_back('b');
  out << with_nul;
  EXPECT_EQ(b.written(), std::string("xyzs ta\0b", 9));
}

TEST(OutputStream, ShortWritesAndRefusedPutsAreBadbit) {
  scripted_buffer b("", 2);
  b.accept = 4;
  ostream out(&b);
  out.write("abcdefgh", 8);
  EXPECT_EQ(out.rdstate(), ios_base::badbit);

  scripted_buffer full("", 1);
  full.accept = 2;
  ostream put_out(&full);
  put_out.put('a').put('b');
  EXPECT_TRUE(put_out.good());
  put_out.put('c');
  EXPECT_EQ(put_out.rdstate(), ios_base::badbit);
}

TEST(OutputStream, EndOfLinePutsALineFeedAndFlushes) {
  scripted_buffer b;
  ostream out(&b);
  out << "a" << endl;
  EXPECT_EQ(b.written(), "a\n");
  EXPECT_EQ(b.syncs, 1);
  out << flush;
  EXPECT_EQ(b.syncs, 2);
}

// Numbers go through the locale's num_put facet with the stream's flags,
// width and fill; the references are printf's texts.
TEST(OutputStream, NumbersFollowTheFlagsAndWidth) {
  const auto text = [](auto value, ios_base::fmtflags flags = 0, streamsize width = 0,
                       char fill = ' ') {
    scripted_buffer b("", 5);
    ostream out(&b);
    if (flags != 0) out.flags(flags);
    out.width(width);
    out.fill(fill);
    out << value;
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.width(), 0);
    return b.written();
  };
  char expected[64];
  std::snprintf(expected, sizeof expected, "%d", -2147483647 - 1);
  EXPECT_EQ(text(std::int32_t{-2147483647 - 1}), expected);
  EXPECT_EQ(text(std::uint32_t{4294967295u}), "4294967295");
  EXPECT_EQ(text(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
  EXPECT_EQ(text(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(text(42ll), "42");
  EXPECT_EQ(text(42ull), "42");
  EXPECT_EQ(text(7, ios_base::dec, 4, '0'), "0007");
  EXPECT_EQ(text(1.5), "1.5");
  EXPECT_EQ(text(0.1f), "0.1");
  std::snprintf(expected, sizeof expected, "%g", 1234500.0);
  EXPECT_EQ(text(1234500.0), expected);
  EXPECT_EQ(text(true), "1");
  EXPECT_EQ(text(false, ios_base::boolalpha), "false");
  EXPECT_EQ(text(static_cast<const void*>(nullptr)).size(), 18u);
  EXPECT_EQ(text(255, ios_base::hex | ios_base::showbase), "0xff");
}

TEST(OutputStream, ShortIsWidenedBySignOrByZeroUnderOctAndHex) {
  const auto text = [](std::int16_t value, ios_base::fmtflags base) {
    scripted_buffer b;
    ostream out(&b);
    out.setf(base, ios_base::basefield);
    out << value;
    return b.written();
  };
  EXPECT_EQ(text(-1, ios_base::hex), "ffff");
  EXPECT_EQ(text(-1, ios_base::oct), "177777");
  EXPECT_EQ(text(-1, ios_base::dec), "-1");
  EXPECT_EQ(text(-1, ios_base::hex | ios_base::oct), "-1");

  scripted_buffer b;
  ostream out(&b);
  out << std::uint16_t{65535} << ' ' << static_cast<signed char>('A')
      << static_cast<unsigned char>('B');
  EXPECT_EQ(b.written(), "65535 AB");
}

TEST(OutputStream, NumbersOnAStreamThatIsNotGoodWriteNothing) {
  scripted_buffer b;
  ostream out(&b);
  out.setstate(ios_base::eofbit);
  out << 12 << 3.5 << true;
  EXPECT_EQ(b.written(), "");
  EXPECT_EQ(out.rdstate(), ios_base::eofbit | ios_base::failbit);
}

TEST(OutputStream, AFailedIteratorIsBadbit) {
  scripted_buffer b("", 2);
  b.accept = 2;
  ostream out(&b);
  out << 1234567;
  EXPECT_EQ(out.rdstate(), ios_base::badbit);
  EXPECT_EQ(b.written().substr(0, 2), "12");
}

TEST(OutputStream, ManipulatorsSetTheirFields) {
  scripted_buffer b;
  ostream out(&b);
  out << hex << uppercase << showbase << 255 << ' ' << dec << noshowbase << 255 << ' ' << oct << 8
      << ' ' << boolalpha << true;
  EXPECT_EQ(b.written(), "0XFF 255 10 true");
  out << left << fixed;
  EXPECT_EQ(out.flags() & ios_base::adjustfield, ios_base::left);
  EXPECT_EQ(out.flags() & ios_base::floatfield, ios_base::fixed);
  out << scientific << internal;
  EXPECT_EQ(out.flags() & ios_base::floatfield, ios_base::scientific);
  EXPECT_EQ(out.flags() & ios_base::adjustfield, ios_base::internal);
}

TEST(OutputStream, TheFormatSaverWritesEverythingBack) {
  scripted_buffer b;
  ostream out(&b);
  {
    const ios_format_saver saved(out);
    out.fill('#');
    out.width(9);
    out.precision(2);
    out.flags(ios_base::hex);
    out.exceptions(ios_base::badbit);
    out.setstate(ios_base::eofbit);
  }
  EXPECT_EQ(out.fill(), ' ');
  EXPECT_EQ(out.width(), 0);
  EXPECT_EQ(out.precision(), 6);
  EXPECT_EQ(out.flags(), 0x1002u);
  EXPECT_EQ(out.exceptions(), 0u);
  EXPECT_EQ(out.rdstate(), ios_base::eofbit);  // the state is not the saver's
}

}  // namespace
}  // namespace zqtc
