// Server print lines on the recording connection: every STRING option of
// an SQL PRINT OPTIONS part becomes one line, first in, first out; a line
// cut short by the host buffer stays for a larger one; a malformed part
// keeps the lines read before it; a new execution drops what was not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::Bytes;
using testing::StatementFixture;

constexpr std::uint8_t STRING = 29;
constexpr std::uint8_t INT = 3;

// One option: id, type, the value (a STRING's length comes first).
struct Option {
  std::uint8_t type;
  std::string value;
  std::int16_t length = -2;  // -2: the value's own
};

Bytes printPart(const std::vector<std::vector<Option>>& lines) {
  Bytes data;
  for (const auto& line : lines) {
    P::testing::appendLE(data, line.size(), 2);
    for (const Option& o : line) {
      data.push_back(1);
      data.push_back(o.type);
      if (o.type == STRING) {
        const auto n = o.length == -2 ? static_cast<std::int16_t>(o.value.size()) : o.length;
        P::testing::appendLE(data, static_cast<std::uint16_t>(n), 2);
      }
      data.insert(data.end(), o.value.begin(), o.value.end());
    }
  }
  return data;
}

Bytes replyWithLines(const std::vector<std::vector<Option>>& lines) {
  return P::testing::ReplyBuilder(8)
      .part(P::PartKind::SQL_PRINT_OPTIONS, printPart(lines),
            static_cast<std::int32_t>(lines.size()))
      .bytes();
}

// The lines the statement hands out, as ASCII, until it has none.
std::vector<std::string> drain(Statement& s) {
  std::vector<std::string> lines;
  for (;;) {
    char buffer[400] = {};
    std::int64_t length = 0;
    const ORVEX_Retcode rc =
        s.getPrintLine(ORVEX_HOSTTYPE_ASCII, buffer, &length, sizeof buffer, false);
    if (rc == ORVEX_NO_DATA_FOUND) return lines;
    EXPECT_EQ(rc, ORVEX_OK);
    if (rc != ORVEX_OK) return lines;
    lines.emplace_back(buffer, static_cast<std::size_t>(length));
  }
}

void run(StatementFixture& f, const Bytes& reply) {
  f.c.replies.push_back(reply);
  ASSERT_EQ(f.s->execute("CALL P()", -3, ORVEX_StringEncodingType::Ascii, false, false), ORVEX_OK)
      << f.errorText();
}

TEST(PrintLines, EveryStringOptionOfEveryLineInPartOrder) {
  const std::string longLine(246, 'x');  // sent with the three-byte length indicator
  struct Case {
    const char* what;
    std::vector<std::vector<Option>> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"two lines", {{{STRING, "a"}, {STRING, "b"}}, {{STRING, "c"}}}, {"a", "b", "c"}},
      {"other types add nothing", {{{INT, std::string("\x05\0\0\0", 4)}, {STRING, "x"}}}, {"x"}},
      {"an empty STRING is an empty line", {{{STRING, ""}}, {{STRING, "y"}}}, {"", "y"}},
      {"a long line", {{{STRING, longLine}}}, {longLine}},
      {"a negative length ends the reading",
       {{{STRING, "kept"}, {STRING, "", -1}}, {{STRING, "z"}}},
       {"kept"}},
      {"a length past the part ends it", {{{STRING, "kept"}}, {{STRING, "ab", 40}}}, {"kept"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StatementFixture f;
    run(f, replyWithLines(k.lines));
    EXPECT_EQ(drain(*f.s), k.expected);
  }
}

TEST(PrintLines, ALineCutShortStaysAndANewExecutionDropsTheRest) {
  StatementFixture f;
  run(f, replyWithLines({{{STRING, "hello"}}, {{STRING, "world"}}}));
  char small[3] = {};
  std::int64_t length = 0;
  EXPECT_EQ(f.s->getPrintLine(ORVEX_HOSTTYPE_ASCII, small, &length, sizeof small, false),
            ORVEX_DATA_TRUNC);
  EXPECT_EQ(length, 5);
  // A host type the conversion does not take: its error, the line stays.
  std::int32_t number = 0;
  EXPECT_EQ(f.s->getPrintLine(ORVEX_HOSTTYPE_GUID, &number, &length, sizeof number, false),
            ORVEX_NOT_OK);
  EXPECT_NE(f.s->error().getErrorCode(), 0);
  char buffer[16] = {};
  EXPECT_EQ(f.s->getPrintLine(ORVEX_HOSTTYPE_ASCII, buffer, &length, sizeof buffer, true),
            ORVEX_OK);
  EXPECT_STREQ(buffer, "hello");
  // The next execution drops "world".
  run(f, P::testing::ReplyBuilder(2).rowsAffected(1).bytes());
  EXPECT_EQ(f.s->getPrintLine(ORVEX_HOSTTYPE_ASCII, buffer, &length, sizeof buffer, true),
            ORVEX_NO_DATA_FOUND);
}

}  // namespace
}  // namespace ORVEX
