// Direct execution on the recording connection: the EXECUTEDIRECT request
// part by part, the refusals before any request, the forced site and the
// test of all sessions, the larger request buffer, the send loop after a
// reconnect or a lost secondary session, and a text that is not whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/statement/command_text.h"
#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::Bytes;
using testing::StatementFixture;
using testing_support::upperHex;

constexpr ORVEX_StringEncodingType::Encoding ASCII = ORVEX_StringEncodingType::Ascii;

std::string hexOf(const std::string& text) {
  return upperHex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A reply without result: an UPDATE (function code 2) of one row.
Bytes updateReply() { return P::testing::ReplyBuilder(2).rowsAffected(1).bytes(); }

TEST(DirectExecution, TheRequestPartByPart) {
  StatementFixture f;
  f.c.settings.autoCommit = true;
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 1", -3, ASCII, true, false), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.c.calls, (std::vector<std::string>{"primary", "getRequestPacket 0",
                                                 "sqlaexecute 1 type 2 flags 0x200a"}));
  // Holdability 20 holds the cursor over commit; the text in CESU-8.
  EXPECT_EQ(f.request(0), (std::vector<std::string>{"type 2 commit 1 options 8",
                                                    "3:1:" + hexOf("UPDATE T SET A = 1")}));
  EXPECT_TRUE(f.s->wasAutoCommitAtSend());
  EXPECT_EQ(f.s->getCounter(Statement::DIRECT_EXECUTIONS_COUNTER), 1u);

  // Command information travels in a COMMANDINFO part: line, then text.
  ASSERT_EQ(f.s->setCommandInfo("job", -3, 42), ORVEX_OK);
  f.s->setResultSetHoldability(HOLD_CURSORS_OVER_COMMIT_AND_ROLLBACK);
  f.c.settings.holdCursorOverRollbackSupported = true;
  f.c.settings.autoCommit = false;
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 2", -3, ASCII, true, false), ORVEX_OK);
  EXPECT_EQ(f.request(1), (std::vector<std::string>{"type 2 commit 0 options 72",
                                                    "3:1:" + hexOf("UPDATE T SET A = 2"),
                                                    "27:2:0103"
                                                    "2A000000"
                                                    "021D"
                                                    "0300" +
                                                        hexOf("job")}));
  EXPECT_EQ(f.s->getCounter(Statement::COMMAND_INFO_COUNTER), 1u);
  // An empty text still sends the part; length -1 takes it away.
  ASSERT_EQ(f.s->setCommandInfo("", 0, 7), ORVEX_OK);
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 3", -3, ASCII, true, false), ORVEX_OK);
  EXPECT_EQ(f.request(2).back(),
            "27:2:0103"
            "07000000"
            "021D"
            "0000");
  ASSERT_EQ(f.s->setCommandInfo("", -1, 0), ORVEX_OK);
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 4", -3, ASCII, true, false), ORVEX_OK);
  EXPECT_EQ(f.request(3).size(), 2u);
}

TEST(DirectExecution, RefusalsBeforeAnyRequest) {
  struct Case {
    const char* what;
    std::int32_t concurrency;
    std::int32_t type;
    bool scrollableSupported;
    const char* sql;
    const char* text;
  };
  const Case cases[] = {
      {"an empty text", CONCUR_READ_ONLY, RESULT_SET_FORWARD_ONLY, false, "",
       "SQL command is the empty string"},
      {"updatable", CONCUR_UPDATABLE, RESULT_SET_FORWARD_ONLY, false, "SELECT 1",
       "Feature (CONCUR_UPDATABLE) not implemented yet"},
      {"scrollable", CONCUR_READ_ONLY, RESULT_SET_SCROLL_INSENSITIVE, true, "SELECT 1",
       "Feature (SCROLLABLE RESULT) not implemented yet"},
      {"scrollable without SCROLLABLERESULT", CONCUR_READ_ONLY, RESULT_SET_SCROLL_SENSITIVE, false,
       "SELECT 1", "Feature (SCROLLABLE RESULT) not implemented yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    f.c.settings.scrollableResultSetSupported = c.scrollableSupported;
    f.s->setResultSetConcurrencyType(c.concurrency);
    f.s->setResultSetType(c.type);
    EXPECT_EQ(f.s->execute(c.sql, -3, ASCII, true, false), ORVEX_NOT_OK);
    EXPECT_EQ(f.errorText().rfind(c.text, 0), 0u) << f.errorText();
    EXPECT_TRUE(f.c.requests.empty());
    EXPECT_EQ(f.s->getCounter(Statement::DIRECT_EXECUTIONS_COUNTER), 1u);
  }
}

TEST(DirectExecution, AScrollableCursorIsAskedForWhenTheServerHasOne) {
  StatementFixture f;
  f.c.settings.scrollableResultSetSupported = true;
  f.s->setResultSetType(RESULT_SET_SCROLL_SENSITIVE);
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 1", -3, ASCII, true, false), ORVEX_OK);
  EXPECT_EQ(f.request(0)[0], "type 2 commit 1 options 40");  // 0x20 | 0x08
}

TEST(DirectExecution, AForcedSiteRoutesExactlyOneExecution) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    StatementFixture f;
    f.c.routedId = 4;
    f.c.clientInfo.setProperty("FORCE_ROUTE_TO_SITE", "3", ASCII);
    ASSERT_EQ(f.c.clientInfo.getForceRouteToSite(), 3);
    if (fails) f.c.outcomes.push_back({ORVEX_NOT_OK, -10709});
    f.c.replies.push_back(updateReply());
    EXPECT_EQ(f.s->execute("UPDATE T SET A = 1", -3, ASCII, true, false),
              fails ? ORVEX_NOT_OK : ORVEX_OK);
    EXPECT_EQ(f.c.calls[0], "force site 3");
    EXPECT_EQ(f.c.calls.back(), "sqlaexecute 4 type 2 flags 0x240a");
    EXPECT_EQ(f.c.clientInfo.getForceRouteToSite(), ClientInfo::NO_FORCED_SITE);
  }
}

TEST(DirectExecution, TheTestOfAllSessionsRunsOnceBeforeTheExecution) {
  StatementFixture f;
  f.c.clientInfo.setProperty("TEST_ALL_ORVEX_PCONN", "1", ASCII);
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 1", -3, ASCII, true, false), ORVEX_OK);
  EXPECT_EQ(f.c.calls[0], "testAll");
  EXPECT_FALSE(f.c.clientInfo.testAllPhysicalConnections());
  // A failing test ends the execution with its result.
  f.c.clientInfo.setProperty("TEST_ALL_ORVEX_PCONN", "1", ASCII);
  f.c.outcomes.push_back({ORVEX_NOT_OK, -10709});
  EXPECT_EQ(f.s->execute("UPDATE T SET A = 1", -3, ASCII, true, false), ORVEX_NOT_OK);
  EXPECT_EQ(f.c.calls.back(), "testAll");
}

TEST(DirectExecution, AQueryTimeoutWithoutSequenceInfoRollsBackFirst) {
  StatementFixture f;
  f.c.settings.queryTimeoutSupported = true;
  f.s->setQueryTimeout(30);
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 1", -3, ASCII, true, false), ORVEX_OK);
  EXPECT_EQ(f.c.calls, (std::vector<std::string>{"primary", "rollback", "getRequestPacket 0",
                                                 "sqlaexecute 1 type 2 flags 0x200a"}));
}

TEST(DirectExecution, ALongTextGetsALargerRequestUntilTheLimit) {
  StatementFixture f;
  const std::string sql = "SELECT '" + std::string(1048576 - 51224 - 400 - 8, 'x') + "'";
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(f.s->execute(sql.c_str(), -3, ASCII, true, false), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.c.calls[1], "getRequestPacket " + std::to_string(sql.size() + 400 + 51224));
  // Beyond the packet size limit no buffer is had.
  f.c.packets.packetSizeLimit = 1048576;
  EXPECT_EQ(f.s->execute(sql.c_str(), -3, ASCII, true, false), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10924);
}

TEST(DirectExecution, SentAgainAfterAReconnectOrALostSecondarySession) {
  struct Case {
    const char* what;
    std::int32_t code;
    bool oldServer;
    int isolation;
    bool receiveFailed;
    bool sentAgain;
    const char* retryCall;
  };
  const Case cases[] = {
      {"reconnected", -10108, false, 3, true, true, "primary"},
      {"old server, read committed, before the send", -10108, true, 1, false, true, "primary"},
      {"old server, repeatable read", -10108, true, 2, false, false, nullptr},
      {"old server, after the send", -10108, true, 1, true, false, nullptr},
      {"a secondary session lost", -10729, false, 1, false, true, "fallback from 1"},
      {"another error", -10709, false, 1, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    f.c.settings.serverBeforeRevision40 = c.oldServer;
    f.c.isolationLevel = c.isolation;
    f.c.failedInReceive = c.receiveFailed;
    f.c.outcomes.push_back({ORVEX_NOT_OK, c.code});
    f.c.replies.push_back(updateReply());
    f.c.replies.push_back(updateReply());
    const ORVEX_Retcode rc = f.s->execute("UPDATE T SET A = 1", -3, ASCII, true, false);
    EXPECT_EQ(rc, c.sentAgain ? ORVEX_OK : ORVEX_NOT_OK);
    EXPECT_EQ(f.c.requests.size(), c.sentAgain ? 2u : 1u);
    if (c.sentAgain) {
      EXPECT_EQ(f.c.calls[3], c.retryCall);
      EXPECT_EQ(f.s->error().getErrorCount(), 0u) << f.errorText();
    } else {
      EXPECT_EQ(f.s->error().getErrorCode(), c.code);
    }
  }
}

// A text that holds a malformed character is refused whole instead of
// being cut short before it, which would send another statement.
TEST(DirectExecution, ATextThatIsNotWholeIsRefused) {
  StatementFixture f;
  const char sql[] = "DELETE FROM T\xFF WHERE ID = 1";
  EXPECT_EQ(f.s->execute(sql, -3, ORVEX_StringEncodingType::UTF8, true, false), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10408);
  EXPECT_TRUE(f.c.requests.empty());
  // A zero character ends the text, as it always has.
  f.c.replies.push_back(updateReply());
  const char terminated[] = "UPDATE T SET A = 1\0 trailing";
  ASSERT_EQ(
      f.s->execute(terminated, sizeof terminated - 1, ORVEX_StringEncodingType::UTF8, true, false),
      ORVEX_OK);
  EXPECT_EQ(f.request(0)[1], "3:1:" + hexOf("UPDATE T SET A = 1"));
  // A UTF-8 text goes as CESU-8 (a character above U+FFFF as a surrogate
  // pair), or as it is without CESU8SQL.
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(
      f.s->execute("SELECT '\xF0\x9F\x98\x80'", -3, ORVEX_StringEncodingType::UTF8, true, false),
      ORVEX_OK);
  EXPECT_EQ(f.request(1)[1], "3:1:" + hexOf("SELECT '\xED\xA0\xBD\xED\xB8\x80'"));
  f.c.settings.cesu8Sql = false;
  f.c.replies.push_back(updateReply());
  ASSERT_EQ(
      f.s->execute("SELECT '\xF0\x9F\x98\x80'", -3, ORVEX_StringEncodingType::UTF8, true, false),
      ORVEX_OK);
  EXPECT_EQ(f.request(2)[1], "3:1:" + hexOf("SELECT '\xF0\x9F\x98\x80'"));
}

// The command text of a caller's text: a zero unit of the caller's
// encoding ends it (found in each encoding's unit size, given a length or
// not), the rest is converted, and a text that does not convert whole is
// refused.
TEST(DirectExecution, TheCommandTextEndsAtTheFirstZeroUnit) {
  StatementFixture f;
  f.c.settings.cesu8Sql = false;
  struct Case {
    const char* name;
    std::string input;  // the caller's bytes, the terminator included for NTS
    std::int64_t length;
    ORVEX_StringEncodingType::Encoding encoding;
    bool whole;
    std::string text;  // the UTF-8 command text when whole
  };
  const std::string ucs2le("S\0E\0\0\0X\0", 8);
  const std::string ucs2Inner("A\0\0B\0\0", 6);  // U+0041 U+4200: no zero unit until the end
  const std::string ucs4("\0\0\0A\0\0\0\0\0\0\0B", 12);
  const Case cases[] = {
      {"ASCII up to its zero byte", std::string("SELECT 1\0X", 11), -3, ASCII, true, "SELECT 1"},
      {"ASCII, length -1", std::string("SELECT 2\0", 9), -1, ASCII, true, "SELECT 2"},
      {"ASCII, empty", std::string("\0", 1), -3, ASCII, true, ""},
      {"ASCII with a length past a zero byte", std::string("AB\0CD", 5), 5, ASCII, true, "AB"},
      {"UTF-8 up to its zero byte", std::string("\xC3\xA4\0Z", 4), -3,
       ORVEX_StringEncodingType::UTF8, true, "\xC3\xA4"},
      {"UTF-8 malformed before its zero byte", std::string("A\xFF\0", 3), -3,
       ORVEX_StringEncodingType::UTF8, false, ""},
      {"UCS-2 LE up to its zero unit", ucs2le, -3, ORVEX_StringEncodingType::UCS2_LE, true, "SE"},
      {"UCS-2 LE: zero bytes inside units", ucs2Inner, -3, ORVEX_StringEncodingType::UCS2_LE, true,
       "A\xE4\x88\x80"},
      {"UCS-4 BE up to its zero unit", ucs4, -3, ORVEX_StringEncodingType::UCS4, true, "A"},
  };
  for (const Case& c : cases) {
    EncodedString text(ORVEX_StringEncodingType::UTF8, f.c.getAllocator());
    EXPECT_EQ(toCommandText(f.c, c.input.data(), c.length, c.encoding, text), c.whole) << c.name;
    if (!c.whole) continue;
    EXPECT_EQ(text.encoding(), ORVEX_StringEncodingType::UTF8) << c.name;
    EXPECT_EQ(std::string(text.buffer() != nullptr ? text.buffer() : "",
                          static_cast<std::size_t>(text.byteLength())),
              c.text)
        << c.name;
  }
}

}  // namespace
}  // namespace ORVEX
