#include "zqt/ext/strstream.h"

#include <gtest/gtest.h>

#include <string>

#include "zqt/base/bad_alloc.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using Traits = char_traits<char>;

std::string written(const strstreambuf& buffer) {
  return std::string(buffer.str(), static_cast<std::size_t>(buffer.pcount()));
}

// Exposes the protected positioning for the tests.
class TestBuffer : public strstreambuf {
 public:
  using strstreambuf::eback;
  using strstreambuf::egptr;
  using strstreambuf::gptr;
  using strstreambuf::pptr;
  using strstreambuf::strstreambuf;
};

TEST(StrStreamBuf, GrowsByDoublingAndKeepsTheText) {
  testing::counting_allocator counting;
  ostrstream out(counting);
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  out << text.substr(0, 16).c_str();
  EXPECT_EQ(out.rdbuf()->capacity(), 16);
  EXPECT_EQ(counting.live_blocks(), 0);  // still the inside array
  out << text[16];
  EXPECT_EQ(out.rdbuf()->capacity(), 32);
  EXPECT_EQ(written(*out.rdbuf()), text.substr(0, 17));
  out << text.substr(17, 16).c_str();
  EXPECT_EQ(out.rdbuf()->capacity(), 64);
  EXPECT_EQ(written(*out.rdbuf()), text.substr(0, 33));
  EXPECT_EQ(counting.live_blocks(), 1);
  EXPECT_EQ(std::string(out.str(), static_cast<std::size_t>(out.pcount())), text.substr(0, 33));
}

TEST(StrStreamBuf, ArraysGoBackToTheAllocator) {
  testing::counting_allocator counting;
  {
    ostrstream out(counting);
    out << std::string(1000, 'x').c_str();
    EXPECT_EQ(out.pcount(), 1000);
    EXPECT_EQ(counting.live_blocks(), 1);
  }
  EXPECT_EQ(counting.live_blocks(), 0);
}

TEST(StrStreamBuf, NumbersAndTextThroughTheStream) {
  ostrstream out;
  out << "id=" << 42 << ' ' << -7 << ' ' << 2.5 << ' ' << true;
  EXPECT_TRUE(out.good());
  EXPECT_EQ(std::string(out.str(), static_cast<std::size_t>(out.pcount())), "id=42 -7 2.5 1");
}

TEST(StrStreamBuf, NoMemoryForGrowthLeavesTheBufferAndSetsBadbit) {
  testing::counting_allocator counting;
  ostrstream out(counting);
  out << "0123456789abcdef";
  counting.fail_after(0);
  out << 'g';
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(out.rdbuf()->capacity(), 16);
  EXPECT_EQ(written(*out.rdbuf()), "0123456789abcdef");
  counting.stop_failing();
}

TEST(StrStreamBuf, WrittenTextCanBeReadBack) {
  strstreambuf buffer;
  ASSERT_EQ(buffer.sputn("abc", 3), 3);
  EXPECT_EQ(buffer.sbumpc(), 'a');
  EXPECT_EQ(buffer.sbumpc(), 'b');
  EXPECT_EQ(buffer.sbumpc(), 'c');
  EXPECT_EQ(buffer.sbumpc(), Traits::eof());
  // Written after the reads: readable as well, also across a growth.
  buffer.sputn("0123456789ABCDEFGH", 18);
  std::string rest;
  for (int c; (c = buffer.sbumpc()) != Traits::eof();) rest += static_cast<char>(c);
  EXPECT_EQ(rest, "0123456789ABCDEFGH");
}

TEST(StrStreamBuf, ReadingGivesUnsignedCharacters) {
  strstreambuf buffer;
  buffer.sputc('\xFF');
  EXPECT_EQ(buffer.sgetc(), 0xFF);
}

TEST(StrStreamBuf, PutBack) {
  TestBuffer buffer;
  buffer.sputn("abc", 3);
  EXPECT_EQ(buffer.sungetc(), Traits::eof());  // nothing read yet
  EXPECT_EQ(buffer.sbumpc(), 'a');
  EXPECT_EQ(buffer.sbumpc(), 'b');
  // The character just read: only the position moves back.
  EXPECT_EQ(buffer.sputbackc('b'), 'b');
  EXPECT_EQ(buffer.gptr() - buffer.eback(), 1);
  EXPECT_EQ(written(buffer), "abc");
  // Another character: stored there.
  EXPECT_EQ(buffer.sputbackc('X'), 'X');
  EXPECT_EQ(written(buffer), "Xbc");
  EXPECT_EQ(buffer.sbumpc(), 'X');
  EXPECT_EQ(buffer.sungetc(), 'X');
}

TEST(StrStreamBuf, SeekTheGetPosition) {
  TestBuffer buffer;
  buffer.sputn("abc", 3);
  EXPECT_EQ(streamoff(buffer.pubseekoff(2, ios_base::beg, ios_base::in)), 2);
  EXPECT_EQ(buffer.sbumpc(), 'c');
  EXPECT_EQ(streamoff(buffer.pubseekoff(-2, ios_base::cur, ios_base::in)), 1);
  EXPECT_EQ(buffer.sbumpc(), 'b');
  EXPECT_EQ(streamoff(buffer.pubseekpos(0, ios_base::in)), 0);
  EXPECT_EQ(buffer.sbumpc(), 'a');
  // Up to the end of the array (16), no further, never before the start.
  EXPECT_EQ(streamoff(buffer.pubseekoff(0, ios_base::end, ios_base::in)), 16);
  EXPECT_EQ(buffer.egptr() - buffer.eback(), 16);
  EXPECT_EQ(streamoff(buffer.pubseekoff(1, ios_base::end, ios_base::in)), -1);
  EXPECT_EQ(streamoff(buffer.pubseekoff(-1, ios_base::beg, ios_base::in)), -1);
  EXPECT_EQ(streamoff(buffer.pubseekoff(0, ios_base::beg, ios_base::openmode{})), -1);
}

TEST(StrStreamBuf, SeekThePutPosition) {
  TestBuffer buffer;
  buffer.sputn("abcdef", 6);
  EXPECT_EQ(streamoff(buffer.pubseekoff(-4, ios_base::cur, ios_base::out)), 2);
  buffer.sputc('C');
  EXPECT_EQ(written(buffer), "abC");
  EXPECT_EQ(buffer.gptr(), buffer.eback());  // the get position stays
  // Both positions from the beginning.
  EXPECT_EQ(streamoff(buffer.pubseekoff(1, ios_base::beg, ios_base::in | ios_base::out)), 1);
  EXPECT_EQ(buffer.pptr() - buffer.eback(), 1);
  EXPECT_EQ(buffer.gptr() - buffer.eback(), 1);
  // From the current position both cannot move at once: the get position
  // moves alone.
  EXPECT_EQ(streamoff(buffer.pubseekoff(1, ios_base::cur, ios_base::in | ios_base::out)), 2);
  EXPECT_EQ(buffer.pptr() - buffer.eback(), 1);
}

TEST(StrStreamBuf, SetbufChangesNothing) {
  strstreambuf buffer;
  char other[8];
  EXPECT_EQ(buffer.pubsetbuf(other, 8), &buffer);
  buffer.sputc('q');
  EXPECT_NE(buffer.str(), other);
  EXPECT_EQ(written(buffer), "q");
}

}  // namespace
}  // namespace zqtc
