// String buffers and string streams: taking the text out, growth, seeks,
// put-back, the caller's array, and the allocators.
#include "zqt/base/sstream.h"

#include <gtest/gtest.h>

#include <string>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

std::string text_of(const string& s) { return std::string(s.data(), s.size()); }

// Reaches the protected operations of the buffer.
class open_stringbuf : public stringbuf {
 public:
  using stringbuf::pbackfail;
  using stringbuf::seekoff;
  using stringbuf::seekpos;
  using stringbuf::setbuf;
  using stringbuf::showmanyc;
  using stringbuf::stringbuf;
  std::size_t capacity_now() const { return static_cast<std::size_t>(epptr() - pbase()); }
};

TEST(StringStream, StrTakesTheTextOut) {
  zqtc_adp::stringstream s;
  s << "hello";
  EXPECT_EQ(text_of(s.str()), "hello");
  EXPECT_EQ(text_of(s.str()), "");
  s << "again";
  EXPECT_EQ(text_of(s.str()), "again");
}

TEST(StringStream, TextGoesToTheRequestedAllocator) {
  testing::counting_allocator mine;
  testing::counting_allocator other;
  {
    stringstream s(mine);
    for (int i = 0; i < 100; ++i) s << "0123456789";
    EXPECT_GT(mine.live_blocks(), 0);
    string same = s.str(mine);  // handed over, no copy
    EXPECT_EQ(&same.get_allocator(), &mine);
    EXPECT_EQ(same.size(), 1000u);
    s << "abc";
    string copied = s.str(other);
    EXPECT_EQ(&copied.get_allocator(), &other);
    EXPECT_EQ(text_of(copied), "abc");
    EXPECT_EQ(text_of(s.str()), "");
  }
  EXPECT_EQ(mine.live_blocks(), 0);
  EXPECT_EQ(other.live_blocks(), 0);
}

TEST(StringStream, GrowthDoublesFrom512) {
  open_stringbuf b;
  ostream out(&b);
  std::size_t seen = 0;
  std::string capacities;
  for (int i = 0; i < 1100; ++i) {
    out.put(static_cast<char>('a' + i % 26));
    if (b.capacity_now() != seen) {
      seen = b.capacity_now();
      capacities += std::to_string(seen) + " ";
    }
  }
  EXPECT_EQ(capacities, "512 1024 2048 ");
  const string text = b.str();
  ASSERT_EQ(text.size(), 1100u);
  for (std::size_t i = 0; i < text.size(); ++i) {
    ASSERT_EQ(text[i], static_cast<char>('a' + i % 26)) << i;
  }
}

TEST(StringStream, AShortTextStartsInTheStringItself) {
  open_stringbuf b(string("abc", allocator::get_default()), ios_base::out | ios_base::app);
  EXPECT_EQ(b.capacity_now(), string::inline_capacity);
  ostream out(&b);
  out << "de";
  EXPECT_EQ(text_of(b.str()), "abcde");
}

TEST(StringStream, SeeksStayWithinTheText) {
  open_stringbuf b;
  ostream out(&b);
  out << "abc";
  const auto both = ios_base::in | ios_base::out;
  EXPECT_EQ(b.seekoff(0, ios_base::end, both), 3);
  EXPECT_EQ(b.seekoff(4, ios_base::beg, both), -1);
  EXPECT_EQ(b.seekoff(0, ios_base::cur, both), -1);  // both areas from cur
  EXPECT_EQ(b.seekoff(-1, ios_base::cur, ios_base::out), 2);
  EXPECT_EQ(b.seekoff(1, ios_base::beg, ios_base::in), 1);
  EXPECT_EQ(b.sgetc(), 'b');
  EXPECT_EQ(b.seekpos(3, both), 3);
  EXPECT_EQ(b.seekpos(4, both), -1);
  EXPECT_EQ(b.seekoff(-4, ios_base::end, both), -1);

  open_stringbuf fresh;
  EXPECT_EQ(fresh.seekoff(0, ios_base::cur, ios_base::out), 0);
  EXPECT_EQ(fresh.seekoff(1, ios_base::beg, ios_base::out), -1);
}

TEST(StringStream, TheHighWaterMarkKeepsTheLength) {
  open_stringbuf b;
  ostream out(&b);
  out << "0123456789";
  EXPECT_EQ(b.seekpos(2, ios_base::out), 2);
  out << 'x';
  EXPECT_EQ(text_of(b.str()), "01x3456789");
}

TEST(StringStream, ReadingWhatWasWritten) {
  zqtc_adp::stringstream s;
  s << "12 34";
  int a = 0;
  int c = 0;
  s >> a >> c;
  EXPECT_EQ(a, 12);
  EXPECT_EQ(c, 34);
  EXPECT_EQ(s.rdstate(), ios_base::eofbit);
}

TEST(StringStream, PutBack) {
  open_stringbuf input_only(string("ab", allocator::get_default()), ios_base::in);
  EXPECT_EQ(input_only.pbackfail('a'), char_traits<char>::eof());  // at the start
  EXPECT_EQ(input_only.sbumpc(), 'a');
  EXPECT_EQ(input_only.pbackfail('z'), char_traits<char>::eof());  // differs, no out
  EXPECT_EQ(input_only.sputbackc('a'), 'a');
  EXPECT_EQ(input_only.sbumpc(), 'a');
  EXPECT_EQ(input_only.pbackfail(char_traits<char>::eof()), 0);
  EXPECT_EQ(input_only.sgetc(), 'a');

  open_stringbuf both(string("ab", allocator::get_default()), ios_base::in | ios_base::out);
  EXPECT_EQ(both.sbumpc(), 'a');
  EXPECT_EQ(both.sputbackc('z'), 'z');  // changes the text
  EXPECT_EQ(text_of(both.str()), "zb");
}

TEST(StringStream, WhatIsReadyToRead) {
  open_stringbuf b;
  EXPECT_EQ(b.showmanyc(), 0);
  ostream out(&b);
  out << "xyz";
  EXPECT_EQ(b.showmanyc(), 3);
  EXPECT_EQ(b.in_avail(), 3);
  open_stringbuf output_only(ios_base::out);
  EXPECT_EQ(output_only.showmanyc(), -1);
  EXPECT_EQ(output_only.sgetc(), char_traits<char>::eof());
  EXPECT_EQ(open_stringbuf(ios_base::in).sputc('a'), char_traits<char>::eof());
}

TEST(StringStream, ReplacingTheTextHandsBackWhatWasWritten) {
  zqtc_adp::stringstream s;
  s << "first";
  string next("second", allocator::get_default());
  s.str(next);
  EXPECT_EQ(text_of(next), "first");
  std::string read;
  char c;
  while (s.rdbuf()->sgetc() != char_traits<char>::eof()) {
    c = static_cast<char>(s.rdbuf()->sbumpc());
    read += c;
  }
  EXPECT_EQ(read, "second");

  string view = string::view("viewed");
  s.str(view);  // a view is copied, never written
  s.rdbuf()->pubseekoff(0, ios_base::end, ios_base::out);
  s << "!";
  EXPECT_EQ(text_of(s.str()), "viewed!");
}

TEST(StringStream, ACallersArrayHoldsTheTextAndCannotGrow) {
  char area[4] = {};
  open_stringbuf b(ios_base::out);
  EXPECT_EQ(b.setbuf(nullptr, 4), &b);
  EXPECT_EQ(b.setbuf(area, -1), &b);
  b.setbuf(area, 4);
  ostream out(&b);
  out << "abcdef";
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(std::string(area, 4), "abcd");
  EXPECT_EQ(text_of(b.str()), "abcd");
  out.clear();
  out << "ok";  // back on its own string
  EXPECT_EQ(text_of(b.str()), "ok");
}

TEST(StringStream, OutputOnlyStream) {
  ostringstream s(allocator::get_default());
  s << "a" << 1 << '-' << 2.5;
  EXPECT_EQ(text_of(s.str()), "a1-2.5");
  EXPECT_TRUE(s.good());
}

TEST(StringStream, GrowthFailureIsBadbit) {
  testing::counting_allocator a;
  stringstream s(a);
  a.fail_after(0);
  s << "x";
  EXPECT_TRUE(s.bad());
  a.stop_failing();
  s.clear();
  s << "y";
  EXPECT_EQ(text_of(s.str()), "y");
}

}  // namespace
}  // namespace zqtc
