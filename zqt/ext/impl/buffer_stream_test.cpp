// The bounded text stream: what it keeps, the NUL after a sync, and the
// character past the bound (badbit, or the failure the mask asks for).
#include "zqt/ext/buffer_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "zqt/base/zqt_except.h"

namespace zqtc {
namespace {

std::string text(const buffer_stream& out) {
  return std::string(out.str(), static_cast<std::size_t>(out.size()));
}

TEST(BufferStream, KeepsFormattedTextWithANulAfterEachSync) {
  buffer_stream out;
  EXPECT_STREQ(out.str(), "");
  out << "n=" << 42 << ' ' << -7 << ' ' << 2.5 << std::uint64_t{18446744073709551615u};
  EXPECT_EQ(text(out), "n=42 -7 2.518446744073709551615");
  out.flush();
  EXPECT_STREQ(out.str(), "n=42 -7 2.518446744073709551615");
  out << "ab" << endl;
  EXPECT_STREQ(out.str(), "n=42 -7 2.518446744073709551615ab\n");
  EXPECT_TRUE(out.good());
}

TEST(BufferStream, TheCharacterPastTheBoundIsDroppedAndSetsBadbit) {
  buffer_stream out;
  const std::string full(255, 'x');
  out << full.c_str();
  EXPECT_TRUE(out.good());
  out.flush();
  EXPECT_EQ(std::string(out.str()), full);
  out << 'y';
  EXPECT_TRUE(out.bad());
  out << "more";
  EXPECT_EQ(out.size(), 255);
  out.flush();
  EXPECT_EQ(std::string(out.str()), full);
  // A longer text in one write keeps its first 255 characters.
  buffer_stream cut;
  cut << std::string(300, 'z').c_str() << endl;
  EXPECT_TRUE(cut.bad());
  EXPECT_EQ(std::string(cut.str()), std::string(255, 'z'));
}

TEST(BufferStream, TheMaskAsksForTheOverflowFailure) {
  buffer_stream out;
  out.exceptions(ios_base::badbit);
  out << std::string(254, 'x').c_str() << 'y';
  EXPECT_EQ(out.size(), 255);
  try {
    out << 'z';
    FAIL() << "no failure";
  } catch (const ios_base::failure& e) {
    EXPECT_STREQ(e.what(), "buffer_stream::overflow");
  }
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(text(out), std::string(254, 'x') + "y");
}

}  // namespace
}  // namespace zqtc
