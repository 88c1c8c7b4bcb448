// Writing strings one a line: entries unformatted, the line feed padded by
// a width set on the stream, an empty range, a failed stream.
#include "zqt/base/line_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqt/base/sstream.h"

namespace zqtc {
namespace {

std::string written(const std::vector<string>& lines, ostream& out, zqtc_adp::stringstream& text) {
  const ostream_position<char> end = write_lines(lines.data(), lines.data() + lines.size(), out);
  EXPECT_EQ(end.stream, &out);
  const string s = text.str();
  return std::string(s.data(), s.size());
}

TEST(WriteLines, WritesEachEntryAndALineFeed) {
  struct Case {
    std::vector<string> lines;
    streamsize width;
    std::string expected;
  };
  const Case cases[] = {
      {{"a", "bc", ""}, 0, "a\nbc\n\n"},
      {{}, 0, ""},
      // The width pads the first line feed only (entries are unformatted).
      {{"ab", "cd"}, 3, "ab**\ncd\n"},
  };
  for (const Case& c : cases) {
    zqtc_adp::stringstream text;
    text.fill('*');
    text.width(c.width);
    EXPECT_EQ(written(c.lines, text, text), c.expected) << c.expected;
    EXPECT_EQ(text.width(), 0);
  }
}

TEST(WriteLines, AFailedStreamTakesNothingMore) {
  zqtc_adp::stringstream text;
  text.setstate(ios_base::failbit);
  EXPECT_EQ(written({"a", "b"}, text, text), "");
  EXPECT_TRUE(text.fail());
}

}  // namespace
}  // namespace zqtc
