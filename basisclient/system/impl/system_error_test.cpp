#include "basisclient/system/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "zqt/base/sstream.h"

namespace System {
namespace {

std::string textOf(std::int32_t code) {
  char buffer[256];
  return getSystemErrorText(code, buffer, sizeof buffer);
}

// Every code the C library knows reads as its strerror text (which never
// ends in a line end or a full stop there).
TEST(SystemErrorText, MatchesTheCLibrary) {
  for (std::int32_t code = 1; code < 134; ++code) {
    std::string expected = std::strerror(code);
    if (expected.rfind("Unknown error", 0) == 0) continue;
    EXPECT_EQ(textOf(code), expected) << code;
  }
}

TEST(SystemErrorText, ZeroAndUnknownCodes) {
  EXPECT_EQ(textOf(0), "[no error]");
  EXPECT_EQ(textOf(99999), "[unknown error code 99999]");
  EXPECT_EQ(textOf(-3), "[unknown error code -3]");
}

// The last byte of the buffer is always the terminator, also when the text
// is cut.
TEST(SystemErrorText, CutToTheBuffer) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_STREQ(getSystemErrorText(ENOENT, buffer, sizeof buffer), "No such");
  EXPECT_STREQ(getSystemErrorText(99999, buffer, sizeof buffer), "[unknow");
  EXPECT_STREQ(getSystemErrorText(0, buffer, 1), "");
  buffer[0] = 'x';
  getSystemErrorText(ENOENT, buffer, 0);  // nothing written
  EXPECT_EQ(buffer[0], 'x');
}

TEST(SystemErrorText, CodeOnAStream) {
  zqtc::ostringstream out(zqtc::allocator::get_default());
  out << SystemErrorCode{ENOENT} << "|" << SystemErrorCode{0};
  const zqtc::string text = out.str();
  EXPECT_EQ(std::string(text.data(), text.size()),
            std::to_string(ENOENT) + " (" + std::strerror(ENOENT) + ")|0 ([no error])");
}

TEST(SystemErrorText, LastErrorIsErrno) {
  errno = EACCES;
  EXPECT_EQ(getLastError(), EACCES);
}

}  // namespace
}  // namespace System
