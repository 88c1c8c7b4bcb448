// The base stream buffer's copy loops and the two buffer iterators, over a
// buffer with a small fixed area that counts its virtual calls.
#include "zqt/base/streambuf.h"

#include <gtest/gtest.h>

#include <string>

#include "zqt/testing/stream_doubles.h"

namespace zqtc {
namespace {

using traits = char_traits<char>;

using chunked_buffer = testing::scripted_buffer;

// A buffer with no areas and none of the virtual operations overridden.
class bare_buffer : public basic_streambuf<char> {};

TEST(StreamBuffer, BaseOperationsChangeNothing) {
  bare_buffer b;
  EXPECT_EQ(b.sgetc(), traits::eof());
  EXPECT_EQ(b.sbumpc(), traits::eof());
  EXPECT_EQ(b.sputc('x'), traits::eof());
  EXPECT_EQ(b.sungetc(), traits::eof());
  EXPECT_EQ(b.pubsync(), 0);
  EXPECT_EQ(b.in_avail(), 0);
  EXPECT_EQ(b.pubsetbuf(nullptr, 5), &b);
  EXPECT_EQ(b.pubseekoff(0, ios_base::beg), -1);
  EXPECT_EQ(b.pubseekpos(3).offset(), -1);
  EXPECT_EQ(b.pubseekpos(3).state(), 0);
  char text[4] = "abc";
  EXPECT_EQ(b.sputn(text, 3), 0);
  EXPECT_EQ(b.sgetn(text, 3), 0);
  EXPECT_EQ(b.sgetn(text, -1), 0);
}

TEST(StreamBuffer, CopyLoopsCallTheVirtualsOnlyWhenAnAreaIsExhausted) {
  chunked_buffer b("abcdefghij", 4);
  char got[16] = {};
  EXPECT_EQ(b.sgetn(got, 10), 10);
  EXPECT_EQ(std::string(got, 10), "abcdefghij");
  EXPECT_EQ(b.underflows, 3);  // 4 + 4 + 2 characters
  EXPECT_EQ(b.sgetn(got, 5), 0);

  EXPECT_EQ(b.sputn("0123456789", 10), 10);
  EXPECT_EQ(b.overflows, 2);  // the third area is still being filled
  EXPECT_EQ(b.written(), "0123456789");
}

TEST(StreamBuffer, ShortReadAndShortWriteReportTheCountDone) {
  chunked_buffer b("abcde", 3);
  b.accept = 6;
  char got[16];
  EXPECT_EQ(b.sgetn(got, 8), 5);
  EXPECT_EQ(b.sputn("0123456789", 10), 6);
  EXPECT_EQ(b.written(), "012345");
}

TEST(StreamBuffer, PutBackStepsOverTheSameCharacterOnly) {
  chunked_buffer b("abc", 3);
  EXPECT_EQ(b.sbumpc(), 'a');
  EXPECT_EQ(b.sputbackc('x'), traits::eof());  // pbackfail of the base
  EXPECT_EQ(b.sputbackc('a'), 'a');
  EXPECT_EQ(b.snextc(), 'b');
  EXPECT_EQ(b.sungetc(), 'a');
  EXPECT_EQ(b.in_avail(), 3);
}

TEST(StreamBufferIterators, OutputIteratorFailsAtTheFirstRefusalAndDropsTheRest) {
  chunked_buffer b("", 2);
  b.accept = 3;
  ostreambuf_iterator<char> it(&b);
  for (char c : std::string("abcdef")) *it++ = c;
  EXPECT_TRUE(it.failed());
  EXPECT_EQ(b.written(), "abcd");  // e was refused, f never reached the buffer
  EXPECT_EQ(b.overflows, 2);
  EXPECT_TRUE(ostreambuf_iterator<char>(nullptr).failed());

  chunked_buffer whole("", 2);
  ostreambuf_iterator<char> run(&whole);
  run.put("hello", 5);
  *run = '!';
  EXPECT_FALSE(run.failed());
  EXPECT_EQ(whole.written(), "hello!");
}

TEST(StreamBufferIterators, InputIteratorLooksAheadAndEndsAtEndOfFile) {
  chunked_buffer b("xyz", 2);
  istreambuf_iterator<char> it(&b);
  const istreambuf_iterator<char> end;
  std::string got;
  while (!(it == end)) {
    got += *it;
    ++it;
  }
  EXPECT_EQ(got, "xyz");
  EXPECT_TRUE(it.at_end());
  EXPECT_TRUE(it == end);
  ++it;  // an iterator at its end has no buffer left to touch
  EXPECT_TRUE(istreambuf_iterator<char>(nullptr) == end);
}

TEST(StreamBufferIterators, LookingAheadTakesNothing) {
  chunked_buffer b("pq", 2);
  istreambuf_iterator<char> it(&b);
  EXPECT_EQ(*it, 'p');
  EXPECT_EQ(*it, 'p');
  EXPECT_EQ(b.sgetc(), 'p');
  ++it;
  EXPECT_EQ(b.sgetc(), 'q');
}

TEST(StreamBufferIterators, TwoByteBuffersCarryTheSameLoops) {
  class u16_buffer : public basic_streambuf<char16_t> {
   public:
    u16_buffer() { setp(area_, area_ + 4); }
    std::u16string text() const { return std::u16string(pbase(), pptr()); }

   private:
    char16_t area_[4];
  } b;
  ostreambuf_iterator<char16_t> it(&b);
  it.put(u"\u00e9\u4e2d", 2);
  *it = u'z';
  EXPECT_EQ(b.text(), u"\u00e9\u4e2dz");
  it.put(u"ab", 2);  // one character fits, the base overflow refuses the next
  EXPECT_TRUE(it.failed());
}

}  // namespace
}  // namespace zqtc
