// The checked formatter: which directives a format may hold and which
// argument types fit them. The checks run while this file compiles; the
// tests repeat the main ones so that a report names them.
#include "interfaces/orvex/impl/error_codes/runtime_error_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/error/error.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace ORVEX::RuntimeErrorFormat {
namespace {

// The slot kinds of `format` as a text: "i" integer, "t" text; "!" when
// the format is not supported.
constexpr std::size_t MAX_PATTERN = 8;
struct Pattern {
  char kinds[MAX_PATTERN + 2] = {};
};
constexpr Pattern pattern(const char* format) {
  const Slots s = slotsOf(format);
  Pattern p;
  if (!s.valid) {
    p.kinds[0] = '!';
    return p;
  }
  for (std::size_t i = 0; i < s.count && i < MAX_PATTERN; ++i) {
    p.kinds[i] = s.slot[i] == Slot::Integer ? 'i' : 't';
  }
  return p;
}

TEST(RuntimeErrorFormat, DirectivesAndTheirArguments) {
  struct Case {
    const char* format;
    const char* kinds;
  };
  const Case cases[] = {
      {"no directive", ""},
      {"100%% done", ""},
      {"%d", "i"},
      {"%s", "t"},
      {"[%d] %.*s", "iit"},
      {"%-08d|%+d|% d|%#d|%'d", "iiiii"},
      {"%*d %.*d %*.*s", "iiiiiit"},
      {"%10.3s", "t"},
      {"%%%d%%", "i"},
      // Outside the supported set.
      {"%u", "!"},
      {"%ld", "!"},
      {"%qd", "!"},
      {"%x", "!"},
      {"%f", "!"},
      {"%c", "!"},
      {"%p", "!"},
      {"%n", "!"},
      {"%=s", "!"},
      {"ends in %", "!"},
      {"ends in %-", "!"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(pattern(c.format).kinds, c.kinds) << c.format;
  }
}

enum Plain { PLAIN_VALUE };
enum class Scoped : int { Value };

TEST(RuntimeErrorFormat, ArgumentTypes) {
  // Integers that int holds whole.
  static_assert(accepts<int>("%d"));
  static_assert(accepts<std::int32_t>("%d"));
  static_assert(accepts<std::int16_t>("%d") && accepts<std::uint16_t>("%d"));
  static_assert(accepts<std::int8_t>("%d") && accepts<std::uint8_t>("%d"));
  static_assert(accepts<bool>("%d") && accepts<char>("%d"));
  // Wider or unsigned 32-bit values, floating point and enums do not fit.
  static_assert(!accepts<std::int64_t>("%d") && !accepts<std::uint64_t>("%d"));
  static_assert(!accepts<std::uint32_t>("%d"));
  static_assert(!accepts<double>("%d") && !accepts<float>("%d"));
  static_assert(!accepts<Plain>("%d") && !accepts<Scoped>("%d"));
  static_assert(!accepts<const char*>("%d"));
  // Texts.
  static_assert(accepts<const char*>("%s") && accepts<char*>("%s"));
  static_assert(accepts<std::nullptr_t>("%s"));
  static_assert(!accepts<int>("%s") && !accepts<const void*>("%s"));
  static_assert(!accepts<const char16_t*>("%s") && !accepts<zqtc::string>("%s"));
  static_assert(!accepts<std::string>("%s"));
  // Counts and order.
  static_assert(accepts<int, int, const char*>("[%d] %.*s"));
  static_assert(!accepts<int, const char*>("[%d] %.*s"));
  static_assert(!accepts<const char*, int>("%d %s"));
  static_assert(!accepts<int, int>("%d"));
  static_assert(!accepts<>("%d"));
  static_assert(accepts<>("plain"));
  // A format outside the supported set fits no argument list.
  static_assert(!accepts<unsigned>("%u") && !accepts<>("%u"));

  EXPECT_TRUE((accepts<int, int, const char*>("[%d] %.*s")));
  EXPECT_FALSE(accepts<std::int64_t>("%d"));
  EXPECT_FALSE(accepts<std::uint32_t>("%d"));
}

// What the checked forms hand to the engine, and how text arguments and
// overlong results come out.
TEST(RuntimeErrorFormat, MessagesThroughTheEngine) {
  Error e(zqtc::allocator::get_default());
  // Row 2: "Connection down: [%d] %.*s"; the precision cuts the text.
  const std::int16_t code = -7;
  e.addRuntimeError(RuntimeError::CONNECTION_DOWN, code, 4, "refused by peer");
  EXPECT_STREQ(e.getErrorText(0), "Connection down: [-7] refu");
  // Row 155: "Internal Error: %s". Text arguments are 8-bit text copied
  // byte for byte (a CESU-8 quote stays as it is); null prints "(null)".
  e.addRuntimeError(RuntimeError::INTERNAL_ERROR, "caf\xc3\xa9");
  EXPECT_STREQ(e.getErrorText(1), "Internal Error: caf\xc3\xa9");
  e.addRuntimeError(RuntimeError::INTERNAL_ERROR, nullptr);
  EXPECT_STREQ(e.getErrorText(2), "Internal Error: (null)");
  char buffer[] = "mutable";
  e.addRuntimeError(RuntimeError::INTERNAL_ERROR, buffer);
  EXPECT_STREQ(e.getErrorText(3), "Internal Error: mutable");
  // Row 9: bool and char are integers.
  e.addRuntimeError(RuntimeError::NUMERIC_OVERFLOW, true, "INT", "TINYINT");
  EXPECT_STREQ(e.getErrorText(4),
               "Numeric overflow for parameter/column (1) source type INT, target type TINYINT");

  // A text that does not fit the 2048-byte buffer: the message is what the
  // engine wrote before it gave up, never more than 2047 bytes.
  const std::string longText(3000, 'x');
  e.addRuntimeError(RuntimeError::INTERNAL_ERROR, longText.c_str());
  const std::string message(e.getErrorText(5), e.getErrorTextLength(5));
  EXPECT_LE(message.size(), 2047u);
  EXPECT_EQ(message.substr(0, 16), "Internal Error: ");
  EXPECT_EQ(message.find_first_not_of('x', 16), std::string::npos);
  EXPECT_EQ(e.getErrorCode(5), -10999);
}

}  // namespace
}  // namespace ORVEX::RuntimeErrorFormat
