// The prepared statement against the recording connection: the PREPARE
// request and the description its reply gives, broken descriptions, the
// EXECUTE request with the parameter rows its translators write (column-
// and row-wise, by address, NULL and DEFAULT), a row that does not fit the
// packet, the row status of an array whose later rows the server did not
// report, the re-prepare after error 716, the implicit XA state, the
// resend after a reconnect, output parameters, data at execute, the
// statement's drop and the parse-information cache.
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"

namespace ORVEX {
namespace {

using testing::ParameterSpec;
using testing::PreparedStatementFixture;
using testing::prepareReply;
namespace P = Communication::Protocol;
using P::testing::Bytes;
using P::testing::ReplyBuilder;

constexpr std::uint8_t NVARCHAR = 11;
constexpr std::uint8_t VARBINARY = 13;
constexpr char INSERT[] = "INSERT INTO T VALUES (?, ?)";

// A DML reply with one count per row.
Bytes dmlReply(const std::vector<std::int32_t>& counts) {
  return ReplyBuilder(2)
      .part(P::PartKind::ROWSAFFECTED, testing::rowCounts(counts),
            static_cast<std::int32_t>(counts.size()))
      .bytes();
}

// Prepares INSERT with an NVARCHAR and a VARBINARY parameter (statement id 7).
void prepareInsert(PreparedStatementFixture& f) {
  ASSERT_EQ(f.prepare(INSERT, prepareReply(2, 7, {{NVARCHAR}, {VARBINARY}})), ORVEX_OK)
      << f.errorText();
}

// prepareInsert with both parameters bound to the one byte "v".
void prepareInsertBoundToV(PreparedStatementFixture& f) {
  static char text[] = "v";
  static std::int64_t one = 1;
  prepareInsert(f);
  f.s->bindParameter(1, ORVEX_HOSTTYPE_UTF8, text, &one, 1, 38, 32767, false);
  f.s->bindParameter(2, ORVEX_HOSTTYPE_BINARY, text, &one, 1, 38, 32767, false);
}

TEST(PreparedStatementPrepare, SendsThePrepareAndKeepsTheDescription) {
  PreparedStatementFixture f;
  ASSERT_EQ(f.prepare("CALL P(?, ?, ?)", prepareReply(8, 0x1122,
                                                      {{NVARCHAR, 1, 10, 0, 1, "A"},
                                                       {VARBINARY, 2, 16, 0, 0, "B"},
                                                       {NVARCHAR, 9, 5, 0, 1, ""}})),
            ORVEX_OK)
      << f.errorText();
  EXPECT_EQ(f.c.calls.back(), "sqlaexecute 1 type 3 flags 0x2212");
  const std::vector<std::string> words = f.request(0);
  EXPECT_EQ(words.at(0), "type 3 commit 0 options 0");
  ParseInfo* info = f.s->getParseInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->getStatementId(1).id, 0x1122);
  EXPECT_EQ(info->getStatementId(2).id, 0);
  EXPECT_EQ(info->getFunctionCode(), 8);
  ASSERT_EQ(info->getParameterCount(), 3);
  EXPECT_EQ(info->inputParameterCount(), 2u);
  EXPECT_EQ(info->outputParameterCount(), 2u);
  const std::uint8_t modes[] = {1, 2, 4};  // an unknown mode byte reads as OUT
  for (int i = 1; i <= 3; ++i) {
    const auto* parameter = info->getParameterTranslator(i);
    ASSERT_NE(parameter, nullptr) << i;
    EXPECT_EQ(parameter->getMode(), modes[i - 1]) << i;
  }
  const auto* first = info->getParameterTranslator(1);
  const auto* second = info->getParameterTranslator(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getTypeCode(), VARBINARY);
  EXPECT_EQ(second->getLength(), 16);
  EXPECT_FALSE(second->isNullable());
  ASSERT_NE(first->columnNames(), nullptr);
  EXPECT_STREQ(first->columnNames()->column.buffer(), "A");
  EXPECT_EQ(info->getParameterTranslator(4), nullptr);
  EXPECT_EQ(f.s->getResultSetMetaData(), nullptr);
}

TEST(PreparedStatementPrepare, RefusesBrokenDescriptions) {
  struct Case {
    const char* name;
    Bytes reply;
  };
  Bytes farName = testing::parameterMetadata({{NVARCHAR, 1, 20, 0, 1, "NAME"}});
  farName[4] = 50;  // the name offset points past the part
  const Bytes oneDescriptor = testing::parameterMetadata({{NVARCHAR}});
  const std::vector<Case> cases = {
      {"no statement id", ReplyBuilder(2).bytes()},
      {"statement id 0", prepareReply(2, 0, {})},
      {"name past the part", ReplyBuilder(2)
                                 .part(P::PartKind::STATEMENTID, P::testing::idBytes(5), 1)
                                 .part(P::PartKind::PARAMETERMETADATA, farName, 1)
                                 .bytes()},
      {"two descriptors announced, one sent",
       ReplyBuilder(2)
           .part(P::PartKind::STATEMENTID, P::testing::idBytes(5), 1)
           .part(P::PartKind::PARAMETERMETADATA, oneDescriptor, 2)
           .bytes()},
  };
  for (const Case& k : cases) {
    PreparedStatementFixture f;
    EXPECT_EQ(f.prepare("SELECT ?", k.reply), ORVEX_NOT_OK) << k.name;
    EXPECT_EQ(f.s->error().getErrorCode(), -10905) << k.name << ": " << f.errorText();
    EXPECT_EQ(f.s->getParseInfo(), nullptr) << k.name;
  }
}

TEST(PreparedStatementPrepare, EmptyAndUnpreparedTexts) {
  PreparedStatementFixture f;
  EXPECT_EQ(f.s->prepare("", -3, ORVEX_StringEncodingType::UTF8), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10601);
  EXPECT_TRUE(f.c.requests.empty());
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10210);  // no prepared command
}

// The parameter rows the translators write, row by row in one PARAMETERS
// part, for each way of binding.
TEST(PreparedStatementExecute, WritesEveryRowAsItsBindingSays) {
  struct Row {
    char text[8];
    std::int64_t textLength;
    std::uint8_t bytes[4];
    std::int64_t bytesLength;
  };
  Row rows[2] = {{"ab", 2, {1, 2, 3, 4}, 2}, {"xyz", -3, {9, 9, 9, 9}, 4}};
  char texts[2][8] = {"ab", "xyz"};
  std::int64_t textLengths[2] = {2, -3};
  std::uint8_t bytes[2][4] = {{1, 2, 3, 4}, {9, 9, 9, 9}};
  std::int64_t byteLengths[2] = {2, 4};
  void* textAddresses[2] = {texts[0], texts[1]};
  void* byteAddresses[2] = {bytes[0], bytes[1]};
  const std::string expected =
      "32:2:1D026162"
      "0D020102"
      "1D0378797A"
      "0D0409090909";

  struct Case {
    const char* name;
    void (*bind)(PreparedStatement&, Row*, char (*)[8], std::int64_t*, std::uint8_t (*)[4],
                 std::int64_t*, void**, void**);
  };
  const std::vector<Case> cases = {
      {"column-wise",
       [](PreparedStatement& s, Row*, char(*t)[8], std::int64_t* tl, std::uint8_t(*b)[4],
          std::int64_t* bl, void**, void**) {
         s.bindParameter(1, ORVEX_HOSTTYPE_UTF8, t, tl, 8, 38, 32767, true);
         s.bindParameter(2, ORVEX_HOSTTYPE_BINARY, b, bl, 4, 38, 32767, false);
       }},
      {"row-wise",
       [](PreparedStatement& s, Row* r, char(*)[8], std::int64_t*, std::uint8_t(*)[4],
          std::int64_t*, void**, void**) {
         s.setBindingType(sizeof(Row));
         s.bindParameter(1, ORVEX_HOSTTYPE_UTF8, r[0].text, &r[0].textLength, 8, 38, 32767, true);
         s.bindParameter(2, ORVEX_HOSTTYPE_BINARY, r[0].bytes, &r[0].bytesLength, 4, 38, 32767,
                         false);
       }},
      {"by address",
       [](PreparedStatement& s, Row*, char(*)[8], std::int64_t* tl, std::uint8_t(*)[4],
          std::int64_t* bl, void** ta, void** ba) {
         s.bindParameterAddr(1, ORVEX_HOSTTYPE_UTF8, ta, tl, 8, true, false);
         s.bindParameterAddr(2, ORVEX_HOSTTYPE_BINARY, ba, bl, 4, false, false);
       }},
  };
  for (const Case& k : cases) {
    PreparedStatementFixture f;
    prepareInsert(f);
    ASSERT_EQ(f.s->setBatchSize(2), ORVEX_OK);
    k.bind(*f.s, rows, texts, textLengths, bytes, byteLengths, textAddresses, byteAddresses);
    f.c.replies.push_back(dmlReply({1, 1}));
    ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << k.name << ": " << f.errorText();
    EXPECT_EQ(f.c.calls.back(), "sqlaexecute 1 type 13 flags 0x200a") << k.name;
    const std::vector<std::string> words = f.request(1);
    EXPECT_NE(std::find(words.begin(), words.end(), "10:1:0700000000000000"), words.end())
        << k.name;
    EXPECT_EQ(f.parameters(1), expected) << k.name;
    EXPECT_EQ(f.s->getRowStatus()[0], 1) << k.name;
    EXPECT_EQ(f.s->getRowStatus()[1], 1) << k.name;
    EXPECT_EQ(f.s->getRowsAffected(), 2) << k.name;
  }
}

TEST(PreparedStatementExecute, NullDefaultAndMissingBindings) {
  PreparedStatementFixture f;
  prepareInsert(f);
  char text[] = "a";
  std::int64_t nullIndicator = -1;
  std::int64_t defaultIndicator = -5;
  ASSERT_EQ(f.s->bindParameter(1, ORVEX_HOSTTYPE_UTF8, text, &nullIndicator, 2, 38, 32767, true),
            ORVEX_OK);
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10304) << f.errorText();  // parameter 2 not bound
  ASSERT_EQ(f.s->bindParameter(2, ORVEX_HOSTTYPE_BINARY, text, &nullIndicator, 2, 38, 32767, false),
            ORVEX_OK);
  f.c.replies.push_back(dmlReply({1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.parameters(1), "32:1:8B8D");  // the NULL forms of NVARCHAR and VARBINARY
  // DEFAULT is refused on the client: nothing is sent.
  const std::size_t sent = f.c.requests.size();
  f.s->bindParameter(1, ORVEX_HOSTTYPE_UTF8, text, &defaultIndicator, 2, 38, 32767, true);
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  EXPECT_EQ(f.c.requests.size(), sent);
  EXPECT_EQ(f.s->bindParameter(0, ORVEX_HOSTTYPE_UTF8, text, nullptr, 2, 38, 32767, true),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10300);
}

// A row that does not fit the room left grows the packet; the rows are all
// there, whole. Past the packet size limit the execution fails with 211.
TEST(PreparedStatementExecute, GrowsThePacketForARowThatDoesNotFit) {
  for (const bool limited : {false, true}) {
    PreparedStatementFixture f;
    f.c.packets.packetSize = 4096;
    if (limited) f.c.packets.packetSizeLimit = 16384;
    prepareInsert(f);
    std::vector<char> text(30000, 'q');
    std::int64_t length = static_cast<std::int64_t>(text.size());
    std::uint8_t binary[1] = {0xEE};
    std::int64_t one = 1;
    f.s->bindParameter(1, ORVEX_HOSTTYPE_UTF8, text.data(), &length, length, 38, 32767, false);
    f.s->bindParameter(2, ORVEX_HOSTTYPE_BINARY, binary, &one, 1, 38, 32767, false);
    f.c.replies.push_back(dmlReply({1}));
    if (limited) {
      EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
      EXPECT_EQ(f.s->error().getErrorCode(), -10924) << f.errorText();
      EXPECT_EQ(f.c.requests.size(), 1u);  // only the prepare went out
      continue;
    }
    ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
    std::string field = "32:1:1DF63075";
    for (int i = 0; i < 30000; ++i) field += "71";
    EXPECT_EQ(f.parameters(1), field + "0D01EE");
  }
}

// The server reports rows up to the one that failed; the rows after it
// were not done and stay failed, whatever an earlier execution left.
TEST(PreparedStatementExecute, RowsTheServerDidNotReportStayFailed) {
  PreparedStatementFixture f;
  prepareInsert(f);
  char texts[3][4] = {"a", "b", "c"};
  std::uint8_t bytes[3][1] = {{1}, {2}, {3}};
  std::int64_t lengths[3] = {1, 1, 1};
  f.s->setBatchSize(3);
  f.s->bindParameter(1, ORVEX_HOSTTYPE_UTF8, texts, lengths, 4, 38, 32767, false);
  f.s->bindParameter(2, ORVEX_HOSTTYPE_BINARY, bytes, lengths, 1, 38, 32767, false);
  f.c.replies.push_back(dmlReply({1, 1, 1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.s->getRowsAffected(), 3);
  f.c.outcomes.push_back({ORVEX_NOT_OK, 301});
  f.c.replies.push_back(dmlReply({1, -3}));
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), 301);
  const std::int32_t* status = f.s->getRowStatus();
  EXPECT_EQ(status[0], 1);
  EXPECT_EQ(status[1], ROW_EXECUTE_FAILED);
  EXPECT_EQ(status[2], ROW_EXECUTE_FAILED);
}

// Error 716: the statement is prepared again (the old id dropped) and the
// same rows are sent once more under the new id.
TEST(PreparedStatementExecute, PreparesAgainAfterError716) {
  PreparedStatementFixture f;
  prepareInsertBoundToV(f);
  f.c.outcomes.push_back({ORVEX_NOT_OK, 716});
  f.c.replies.push_back(dmlReply({0}));
  f.c.replies.push_back(prepareReply(2, 9, {{NVARCHAR}, {VARBINARY}}));
  f.c.replies.push_back(dmlReply({1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  ASSERT_EQ(f.c.requests.size(), 4u);
  EXPECT_EQ(f.request(2).at(0), "type 3 commit 0 options 0");
  const std::vector<std::string> again = f.request(3);
  EXPECT_NE(std::find(again.begin(), again.end(), "10:1:0900000000000000"), again.end());
  EXPECT_EQ(f.parameters(3), f.parameters(1));
  EXPECT_NE(std::find(f.c.calls.begin(), f.c.calls.end(), "dropStatement 7 on 1"), f.c.calls.end());
  EXPECT_EQ(f.s->getParseInfo()->getStatementId(1).id, 9);
  // A second 716 in a row is the execution's failure.
  f.c.outcomes.push_back({ORVEX_NOT_OK, 716});
  f.c.outcomes.push_back({ORVEX_OK, 0});
  f.c.outcomes.push_back({ORVEX_NOT_OK, 716});
  f.c.replies.push_back(dmlReply({0}));
  f.c.replies.push_back(prepareReply(2, 10, {{NVARCHAR}, {VARBINARY}}));
  f.c.replies.push_back(dmlReply({0}));
  EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), 716);
}

// In implicit XA mode an execution is active in the implicit distributed
// transaction and joining it on a join candidate, where a PREPARE (here
// the one after error 716) names the transaction; the join candidates are
// cleared after every execution. Outside that mode the state stays.
TEST(PreparedStatementExecute, ImplicitXAStateAndTheJoinOnPrepare) {
  PreparedStatementFixture f;
  prepareInsertBoundToV(f);
  const auto hasTransactionId = [&f](std::size_t request) {
    const std::vector<std::string> words = f.request(request);
    return std::find(words.begin(), words.end(), "11:1:ABCD") != words.end();
  };
  f.c.replies.push_back(dmlReply({1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  EXPECT_TRUE(f.c.xaStates.empty());
  EXPECT_EQ(f.c.xaJoinCandidateClears, 1);

  f.c.implicitXAMode = true;
  f.c.settings.implicitXASessionSupported = f.c.settings.implicitXAJoinOnPrepareSupported = true;
  f.c.settings.autoCommit = false;
  f.c.xaTransactionIdBytes = {0xAB, 0xCD};
  f.c.replies.push_back(dmlReply({1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.c.xaStates, (std::vector<std::int32_t>{1, 0}));

  f.c.xaStates.clear();
  f.c.xaJoinCandidates = {1};
  f.c.outcomes.push_back({ORVEX_NOT_OK, 716});
  f.c.replies.push_back(dmlReply({0}));
  f.c.replies.push_back(prepareReply(2, 9, {{NVARCHAR}, {VARBINARY}}));
  f.c.replies.push_back(dmlReply({1}));
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.c.xaStates, (std::vector<std::int32_t>{1, 2, 0}));
  EXPECT_TRUE(f.c.xaJoinCandidates.empty());
  EXPECT_EQ(f.c.xaJoinCandidateClears, 3);
  ASSERT_EQ(f.c.requests.size(), 6u);
  EXPECT_FALSE(hasTransactionId(0));
  EXPECT_FALSE(hasTransactionId(3));  // an EXECUTE carries none
  EXPECT_TRUE(hasTransactionId(4));
  EXPECT_EQ(f.c.xaState, Session::TransactionView::IMPLICIT_XA_NONE);
}

// After a reconnect the rows go once more to the transaction's primary,
// prepared there first; a server of the old reconnect behaviour in a
// repeatable-read transaction gets nothing again.
TEST(PreparedStatementExecute, ResendsAfterAReconnectWhereTheConnectionAllows) {
  for (const bool oldServer : {false, true}) {
    PreparedStatementFixture f;
    prepareInsertBoundToV(f);
    f.c.settings.serverBeforeRevision40 = oldServer;
    f.c.isolationLevel = 2;
    f.c.primaryId = 2;
    f.c.outcomes.push_back({ORVEX_NOT_OK, -10108});
    f.c.replies.push_back(dmlReply({0}));
    f.c.replies.push_back(prepareReply(2, 9, {{NVARCHAR}, {VARBINARY}}));
    f.c.replies.push_back(dmlReply({1}));
    f.c.calls.clear();
    const std::vector<std::string> resent = {"sqlaexecute 1 type 13 flags 0x200a", "primary",
                                             "sqlaexecute 2 type 3 flags 0x2212",
                                             "sqlaexecute 2 type 13 flags 0x200a"};
    if (oldServer) {
      EXPECT_EQ(f.s->dispatchExecute(), ORVEX_NOT_OK);
      EXPECT_EQ(f.s->error().getErrorCode(), -10108);
      EXPECT_EQ(f.c.requests.size(), 2u);
    } else {
      ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
      std::vector<std::string> sends;
      for (const std::string& call : f.c.calls) {
        if (call.rfind("sqlaexecute", 0) == 0 || call == "primary") sends.push_back(call);
      }
      EXPECT_EQ(sends, resent);
      EXPECT_EQ(f.parameters(3), f.parameters(1));
      EXPECT_EQ(f.s->getRowsAffected(), 1);
    }
  }
}

// getObject writes no more than the buffer holds; a truncated value
// reports its full length. The execute fills the bound IN OUT parameter
// the same way.
TEST(PreparedStatementOutput, ReadsOutputParametersBoundedByTheBuffer) {
  PreparedStatementFixture f;
  ASSERT_EQ(f.prepare("CALL P(?, ?, ?)",
                      prepareReply(8, 3, {{NVARCHAR, 1}, {NVARCHAR, 4}, {VARBINARY, 2}})),
            ORVEX_OK);
  char in[] = "x";
  std::int64_t one = 1;
  f.s->bindParameter(1, ORVEX_HOSTTYPE_UTF8, in, &one, 1, 38, 32767, false);
  // The IN OUT parameter's bound byte takes the first byte of its value.
  std::uint8_t inOut[1] = {0x01};
  std::int64_t inOutLength = 1;
  f.s->bindParameter(3, ORVEX_HOSTTYPE_BINARY, inOut, &inOutLength, 1, 38, 32767, false);
  char buffer[8];
  std::int64_t indicator = 0;
  EXPECT_EQ(f.s->getObject(2, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, 8, true), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10914);  // nothing executed yet
  const Bytes outputs =
      P::testing::concat({P::testing::textField("hello world"), Bytes{3, 0xCA, 0xFE, 0x01}});
  f.c.replies.push_back(ReplyBuilder(8).part(P::PartKind::OUTPUTPARAMETERS, outputs, 1).bytes());
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_DATA_TRUNC) << f.errorText();
  EXPECT_EQ(f.parameters(1), "32:1:1D01780D0101");
  EXPECT_EQ(inOut[0], 0xCA);
  EXPECT_EQ(inOutLength, 3);

  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(f.s->getObject(2, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, 6, true), ORVEX_DATA_TRUNC);
  EXPECT_EQ(indicator, 11);
  EXPECT_EQ(std::string(buffer, 8), std::string("hello\0##", 8));
  std::uint8_t binary[2] = {};
  EXPECT_EQ(f.s->getObject(3, ORVEX_HOSTTYPE_BINARY, binary, &indicator, 2, false),
            ORVEX_DATA_TRUNC);
  EXPECT_EQ(indicator, 3);
  EXPECT_EQ(binary[0], 0xCA);
  EXPECT_EQ(binary[1], 0xFE);
  EXPECT_EQ(f.s->getObject(1, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, 8, true), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10300);  // an IN parameter
  EXPECT_EQ(f.s->getObject(4, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, 8, true), ORVEX_NOT_OK);
}

// A long output value read in pieces from start positions: each piece is
// the value's bytes from there, the indicator the length from there,
// ORVEX_DATA_TRUNC while more follows, ORVEX_NO_DATA_FOUND past the end.
TEST(PreparedStatementOutput, ReadsAnOutputValueInPiecesFromAStartPosition) {
  PreparedStatementFixture f;
  ASSERT_EQ(f.prepare("CALL P(?)", prepareReply(8, 3, {{VARBINARY, 4, 1 << 20}})), ORVEX_OK);
  Bytes value(70000);
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const Bytes field = P::testing::concat(
      {P::testing::lengthHeader(static_cast<std::uint32_t>(value.size())), value});
  f.c.replies.push_back(
      ReplyBuilder(8, 1 << 18).part(P::PartKind::OUTPUTPARAMETERS, field, 1).bytes());
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  const auto size = static_cast<std::int64_t>(value.size());
  struct Case {
    std::int64_t start;
    std::int64_t buffer;
    ORVEX_Retcode expected;
    std::int64_t indicator;  // the length from the start on
  };
  for (const Case c :
       {Case{0, 1000, ORVEX_DATA_TRUNC, size}, Case{1, 1000, ORVEX_DATA_TRUNC, size},
        Case{2, 1000, ORVEX_DATA_TRUNC, size - 1}, Case{size - 999, 1000, ORVEX_OK, 1000},
        Case{size - 1000, 1000, ORVEX_DATA_TRUNC, 1001}, Case{size, 1000, ORVEX_OK, 1},
        Case{size + 1, 1000, ORVEX_OK, 0}, Case{size + 2, 1000, ORVEX_NO_DATA_FOUND, -7}}) {
    Bytes piece(static_cast<std::size_t>(c.buffer) + 1, 0xEE);
    std::int64_t indicator = -7;
    const std::int64_t position = c.start;
    EXPECT_EQ(f.s->getObject(1, ORVEX_HOSTTYPE_BINARY, piece.data(), &indicator, c.buffer, false,
                             &position),
              c.expected)
        << c.start << ": " << f.errorText();
    EXPECT_EQ(indicator, c.indicator) << c.start;
    const std::int64_t from = std::max<std::int64_t>(c.start, 1) - 1;
    const std::int64_t delivered = std::max<std::int64_t>(
        0, std::min(c.buffer, c.expected == ORVEX_NO_DATA_FOUND ? 0 : size - from));
    EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + delivered, value.begin() + from))
        << c.start;
    EXPECT_EQ(piece[static_cast<std::size_t>(delivered)], 0xEE) << c.start;  // nothing more
  }
  // Pieces of an odd size add up to the value.
  Bytes collected;
  for (std::int64_t position = 1; position <= size; position += 4093) {
    std::uint8_t piece[4093];
    std::int64_t indicator = 0;
    const ORVEX_Retcode rc =
        f.s->getObject(1, ORVEX_HOSTTYPE_BINARY, piece, &indicator, sizeof piece, false, &position);
    ASSERT_TRUE(rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) << f.errorText();
    collected.insert(collected.end(), piece,
                     piece + std::min<std::int64_t>(indicator, sizeof piece));
  }
  EXPECT_EQ(collected, value);
}

// The output row of a reply in a buffer of its own is read where the reply
// holds it: the execution of a 2 MiB output value allocates the reply
// once (beside the request's packet of 1 MiB), not again for a copy of
// its row.
TEST(PreparedStatementOutput, AReplyOfItsOwnHoldsTheOutputRowWithoutACopy) {
  PreparedStatementFixture f;
  ASSERT_EQ(f.prepare("CALL P(?)", prepareReply(8, 3, {{VARBINARY, 4, 1 << 22}})), ORVEX_OK);
  constexpr std::size_t kValue = std::size_t{1} << 21;
  const Bytes field = P::testing::concat(
      {P::testing::lengthHeader(static_cast<std::uint32_t>(kValue)), Bytes(kValue, 0x5A)});
  f.c.replies.push_back(
      ReplyBuilder(8, kValue + 4096).part(P::PartKind::OUTPUTPARAMETERS, field, 1).bytes());
  f.allocator.reset_peak();
  const std::size_t before = f.allocator.live_bytes();
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  EXPECT_LT(f.allocator.peak_bytes() - before, 2 * kValue);
  std::uint8_t last[2] = {};
  std::int64_t indicator = 0;
  const std::int64_t position = kValue;
  EXPECT_EQ(f.s->getObject(1, ORVEX_HOSTTYPE_BINARY, last, &indicator, 2, false, &position),
            ORVEX_OK);
  EXPECT_EQ(indicator, 1);
  EXPECT_EQ(last[0], 0x5A);
  // The next execution gives the kept reply back.
  f.c.replies.push_back(
      ReplyBuilder(8).part(P::PartKind::OUTPUTPARAMETERS, Bytes{1, 0x01}, 1).bytes());
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_OK) << f.errorText();
  EXPECT_LT(f.allocator.live_bytes(), before + kValue / 4);
}

TEST(PreparedStatementDataAtExecute, CollectsThePiecesAndSendsThemAsOneValue) {
  PreparedStatementFixture f;
  prepareInsert(f);
  char token[] = "T";
  std::int64_t atExecute[2] = {-2, -100};
  f.s->bindParameter(1, ORVEX_HOSTTYPE_UTF8, token, &atExecute[0], 1, 38, 32767, false);
  f.s->bindParameter(2, ORVEX_HOSTTYPE_BINARY, token + 1, &atExecute[1], 1, 38, 32767, false);
  std::int16_t index = 0;
  void* address = nullptr;
  EXPECT_EQ(f.s->putData("x", nullptr), ORVEX_NOT_OK);  // no execution asks for data
  ASSERT_EQ(f.s->dispatchExecute(), ORVEX_NEED_DATA);
  EXPECT_EQ(f.c.requests.size(), 1u);
  ASSERT_EQ(f.s->nextParameter(index, address), ORVEX_NEED_DATA);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(address, token);
  std::int64_t three = 3;
  std::int64_t terminated = -3;
  ASSERT_EQ(f.s->putData("abc", &three), ORVEX_OK);
  ASSERT_EQ(f.s->putData("de", &terminated), ORVEX_OK);
  ASSERT_EQ(f.s->nextParameter(index, address), ORVEX_NEED_DATA);
  EXPECT_EQ(index, 2);
  std::int64_t nullIndicator = -1;
  ASSERT_EQ(f.s->putData(nullptr, &nullIndicator), ORVEX_OK);
  EXPECT_EQ(f.s->putData("z", &three), ORVEX_NOT_OK);  // nothing joins a NULL
  f.c.replies.push_back(dmlReply({1}));
  ASSERT_EQ(f.s->nextParameter(index, address), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.parameters(1),
            "32:1:1D05616263646"
            "58D");
  EXPECT_EQ(f.s->nextParameter(index, address), ORVEX_NOT_OK);  // the exchange is over
}

// Closing the statement drops its server statement; with the cache on, a
// second statement of the same text takes the parse information without
// a round trip, and the drop waits for the last holder.
TEST(PreparedStatementCache, OffByDefaultOnWithASize) {
  for (const std::uint32_t size : {0u, 4u}) {
    PreparedStatementFixture f;
    f.c.parseInfos.resize(size, 0);
    prepareInsert(f);
    PreparedStatement* second = f.make();
    f.c.replies.push_back(prepareReply(2, 8, {{NVARCHAR}, {VARBINARY}}));
    ASSERT_EQ(second->prepare(INSERT, -3, ORVEX_StringEncodingType::UTF8), ORVEX_OK);
    EXPECT_EQ(f.c.requests.size(), size == 0 ? 2u : 1u) << size;
    EXPECT_EQ(second->getParseInfo() == f.s->getParseInfo(), size != 0) << size;
    f.c.calls.clear();
    f.release(second);
    f.release(f.s);
    const std::vector<std::string> drops =
        size == 0 ? std::vector<std::string>{"dropStatement 8 on 1", "dropStatement 7 on 1"}
                  : std::vector<std::string>{};  // the cache still holds it
    EXPECT_EQ(f.c.calls, drops) << size;
    f.c.parseInfos.invalidateAll();
    if (size != 0) {
      EXPECT_EQ(f.c.calls, std::vector<std::string>{"dropStatement 7 on 1"});
    }
  }
}

}  // namespace
}  // namespace ORVEX
