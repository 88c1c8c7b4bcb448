// Input streams: unformatted reads, the sentry's skipping, line extraction
// and number extraction through the num_get facet.
#include "zqt/base/istream.h"

#include <gtest/gtest.h>

#include <string>

#include "zqt/base/sstream.h"
#include "zqt/testing/stream_doubles.h"

namespace zqtc {
namespace {

using testing::scripted_buffer;
constexpr auto eof = ios_base::eofbit;
constexpr auto fail = ios_base::failbit;

TEST(InputStream, AShortReadSetsEofbitAndFailbit) {
  scripted_buffer b("abcd", 3);
  istream in(&b);
  char got[10] = {};
  in.read(got, 10);
  EXPECT_EQ(in.gcount(), 4);
  EXPECT_EQ(std::string(got, 4), "abcd");
  EXPECT_EQ(in.rdstate(), eof | fail);

  in.read(got, 1);  // not good: gcount 0, nothing read
  EXPECT_EQ(in.gcount(), 0);
  istream unbuffered;
  unbuffered.read(got, 1);
  EXPECT_EQ(unbuffered.rdstate(), ios_base::badbit | fail);
}

TEST(InputStream, GetAndPeek) {
  scripted_buffer b("xy", 1);
  istream in(&b);
  EXPECT_EQ(in.peek(), 'x');
  EXPECT_EQ(in.get(), 'x');
  EXPECT_EQ(in.gcount(), 1);
  EXPECT_EQ(in.get(), 'y');
  EXPECT_EQ(in.peek(), char_traits<char>::eof());
  EXPECT_EQ(in.rdstate(), eof);
  in.clear();
  EXPECT_EQ(in.get(), char_traits<char>::eof());
  EXPECT_EQ(in.rdstate(), eof | fail);
}

TEST(InputStream, FormattedExtractionSkipsWhiteSpace) {
  scripted_buffer b(" \t\n  q  ", 2);
  istream in(&b);
  char c = 0;
  in >> c;
  EXPECT_EQ(c, 'q');
  EXPECT_TRUE(in.good());
  in >> c;  // only white space is left
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(in.rdstate(), eof | fail);

  scripted_buffer keep(" r", 2);
  istream raw(&keep);
  raw >> noskipws >> c;
  EXPECT_EQ(c, ' ');
}

TEST(InputStream, GetlineTakesLinesAndTheirEnds) {
  scripted_buffer b("one\ntwo", 3);
  istream in(&b);
  string line(allocator::get_default());
  getline(in, line, '\n');
  EXPECT_EQ(line, "one");
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.gcount(), 4);
  getline(in, line);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(in.rdstate(), eof);
  getline(in, line);
  EXPECT_EQ(line, "two");  // unchanged
  EXPECT_EQ(in.rdstate(), eof | fail);
}

TEST(InputStream, GetlineCases) {
  struct case_t {
    const char* input;
    char delim;
    std::size_t area;
    const char* line;
    ios_base::iostate state;
  };
  const case_t cases[] = {
      {"\nrest", '\n', 4, "", 0},  // an empty line is no failure
      {"", '\n', 4, "", eof | fail}, {"abc", '\n', 1, "abc", eof},
      {"a;b;c", ';', 64, "a", 0},    {"xxxxxxxxxxxxxxxxxxxx;", ';', 3, "xxxxxxxxxxxxxxxxxxxx", 0},
  };
  for (const case_t& c : cases) {
    scripted_buffer b(c.input, c.area);
    istream in(&b);
    string line("old", allocator::get_default());
    getline(in, line, c.delim);
    EXPECT_EQ(line, c.line) << c.input;
    EXPECT_EQ(in.rdstate(), c.state) << c.input;
  }
}

TEST(InputStream, GetlineIntoAViewRaisesBeforeReading) {
  scripted_buffer b("abc\n");
  istream in(&b);
  string view = string::view("fixed");
  EXPECT_THROW(getline(in, view), rvalue_error);
  EXPECT_EQ(in.get(), 'a');
}

TEST(InputStream, NumbersThroughTheFacet) {
  zqtc_adp::stringstream s;
  s << "  -42 17 0x1f 3.25 1 2147483648 -40000 65535";
  std::int64_t wide = 0;
  int i = 0;
  unsigned u = 0;
  double d = 0;
  bool flag = false;
  s >> wide >> u;
  EXPECT_EQ(wide, -42);
  EXPECT_EQ(u, 17u);
  s >> hex >> i >> dec >> d >> flag;
  EXPECT_EQ(i, 31);
  EXPECT_EQ(d, 3.25);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(s.good());

  s >> i;  // too large: the largest value and failbit
  EXPECT_EQ(i, 2147483647);
  EXPECT_EQ(s.rdstate(), fail);
  s.clear();
  short sh = 0;
  s >> sh;  // outside the 16-bit range: the nearest limit
  EXPECT_EQ(sh, -32768);
  EXPECT_EQ(s.rdstate(), fail);
  s.clear();
  std::uint16_t us = 0;
  s >> us;
  EXPECT_EQ(us, 65535);
  EXPECT_EQ(s.rdstate(), eof);
}

TEST(InputStream, NoNumberLeavesTheValueAndSetsFailbit) {
  zqtc_adp::stringstream s;
  s << "   x";
  std::int64_t value = 7;
  s >> value;
  EXPECT_EQ(value, 7);
  EXPECT_EQ(s.rdstate(), fail);

  zqtc_adp::stringstream blank;
  blank << "   ";
  blank >> value;
  EXPECT_EQ(value, 7);
  EXPECT_EQ(blank.rdstate(), eof | fail);
}

TEST(InputStream, AnInputOutputStreamSharesOneState) {
  scripted_buffer b("5", 4);
  iostream both(&b);
  both << "out";
  int n = 0;
  both >> n;
  EXPECT_EQ(n, 5);
  EXPECT_EQ(b.written(), "out");
  both.setstate(fail);
  both << "more";
  EXPECT_EQ(b.written(), "out");
}

}  // namespace
}  // namespace zqtc
