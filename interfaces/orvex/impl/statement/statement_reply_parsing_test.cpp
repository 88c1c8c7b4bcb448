// Reply parsing and result-set creation: the result sets a reply makes
// (none, one, several), their rows, the no-rows answers, the parts read
// for their side effects, and the replies that make no result set.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/column_translator_failure.h"
#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::columnOf;
using P::testing::concat;
using P::testing::ReplyBuilder;
using P::testing::textField;
using testing::Bytes;
using testing::queryReply;
using testing::StatementFixture;

constexpr std::uint8_t LAST = P::PartAttributes::LAST_PACKET;
constexpr std::uint8_t ROW_NOT_FOUND = P::PartAttributes::ROW_NOT_FOUND;

const std::vector<P::testing::ColumnSpec> kNames = {columnOf(ORVEX_SQLTYPE_NVARCHAR, 20, "NAME")};
const std::vector<P::testing::ColumnSpec> kFour = {
    columnOf(ORVEX_SQLTYPE_INT, 10, "A"), columnOf(ORVEX_SQLTYPE_BIGINT, 19, "B"),
    columnOf(ORVEX_SQLTYPE_VARCHAR1, 20, "C"), columnOf(ORVEX_SQLTYPE_VARBINARY, 16, "D")};

// A row of kFour: `n`, n * 1000, "row n", the 3 bytes 1, 2, n.
Bytes fourColumnRow(std::int32_t n) {
  Bytes big{1};
  P::testing::appendLE(big, static_cast<std::uint64_t>(n) * 1000, 8);
  return concat({P::testing::intField(n), big, textField("row " + std::to_string(n)),
                 Bytes{3, 1, 2, static_cast<std::uint8_t>(n)}});
}

// Parses `bytes` as the reply of an execution on physical connection 1.
ORVEX_Retcode parse(StatementFixture& f, const Bytes& bytes) {
  f.c.replies.push_back(bytes);
  ReplyPacket reply;
  RequestPacket request(nullptr, f.allocator);
  const std::uint32_t flags = 0;
  f.c.sqlaexecute(1, request, reply, flags, f.s->error(), false, true);
  bool describe = false;
  return f.s->parseReply(reply, &describe, nullptr);
}

std::string text(ResultSet& r) {
  char buffer[32] = {};
  std::int64_t indicator = 0;
  const ORVEX_Retcode rc = r.getRowSet()->getObject(1, buffer, sizeof buffer, ORVEX_HOSTTYPE_ASCII,
                                                    &indicator, true, nullptr, -1, false);
  return rc == ORVEX_OK ? buffer : "<" + std::to_string(rc) + ">";
}

// Whichever allocation of the parse finds no memory, the parse fails with
// the memory error, makes no result set and leaves no block behind; with
// memory enough it makes the result set and reads its row.
// The figures the connection read from the reply's first STATEMENT CONTEXT
// part stand for that part alone: another part, and a part the figures do
// not name (kept for an earlier reply in the same buffer), are read.
TEST(ReplyParsing, TheConnectionsStatementFiguresStandForThePartTheyWereReadFrom) {
  const auto context = [](std::int64_t processing, std::int64_t memory) {
    Bytes data = concat({P::testing::bigIntOption(2, processing), P::testing::bigIntOption(7, 1),
                         P::testing::bigIntOption(8, memory)});
    return std::make_pair(data, 3);
  };
  const auto [first, firstCount] = context(10, 40);
  const auto [second, secondCount] = context(20, 30);
  const Bytes bytes = ReplyBuilder(3)
                          .rowsAffected(1)
                          .part(P::PartKind::STATEMENT_CONTEXT, first, firstCount)
                          .part(P::PartKind::STATEMENT_CONTEXT, second, secondCount)
                          .bytes();
  struct Case {
    const char* what;
    bool nameTheFirstPart;  // else a header in no part of the reply
    std::int64_t processing, cpu, memory;
  };
  const Case cases[] = {
      // 1000 + 20, 2000 + 1, the larger of 3000 and 30.
      {"the named part's figures, the next part read", true, 1020, 2001, 3000},
      {"figures of no part of the reply: both read", false, 30, 2, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    f.c.replies.push_back(bytes);
    ReplyPacket reply;
    RequestPacket request(nullptr, f.allocator);
    f.c.sqlaexecute(1, request, reply, 0, f.s->error(), false, true);
    const P::Part part =
        reply.getFirstSegment(nullptr).findPart(P::partKindCode(P::PartKind::STATEMENT_CONTEXT));
    ASSERT_TRUE(part.isValid());
    // Values no part holds, so that the test tells where each figure came from.
    reply.keepStatementFigures(
        {c.nameTheFirstPart ? part.getHeader() : part.getHeader() + 1, 1000, 2000, 3000});
    f.s->resetDiagnosticData();
    bool describe = false;
    ASSERT_EQ(f.s->parseReply(reply, &describe, nullptr), ORVEX_OK) << f.errorText();
    EXPECT_EQ(f.s->getServerProcessingTime(), c.processing);
    EXPECT_EQ(f.s->getServerCPUTime(), c.cpu);
    EXPECT_EQ(f.s->getServerMemoryUsage(), c.memory);
  }
}

TEST(ReplyParsing, AnAllocationWithoutMemoryLeavesNoResultSetAndNoBlock) {
  const Bytes reply = queryReply(kFour, 9, fourColumnRow(4), 1, LAST);
  for (std::size_t n = 0;; ++n) {
    SCOPED_TRACE(n);
    StatementFixture f;
    f.c.replies.push_back(reply);
    ReplyPacket packet;
    RequestPacket request(nullptr, f.allocator);
    const std::uint32_t flags = 0;
    ASSERT_EQ(f.c.sqlaexecute(1, request, packet, flags, f.s->error(), false, true), ORVEX_OK);
    const std::ptrdiff_t before = f.allocator.live_blocks();
    f.allocator.fail_after(n);
    bool describe = false;
    const ORVEX_Retcode rc = f.s->parseReply(packet, &describe, nullptr);
    f.allocator.stop_failing();
    if (rc == ORVEX_OK) {
      ASSERT_EQ(f.s->results().size(), 1u);
      ResultSet& r = *f.s->getResultSet();
      ASSERT_EQ(r.next(), ORVEX_OK);
      std::int32_t value = 0;
      ASSERT_EQ(r.getRowSet()->getObject(1, &value, 4, ORVEX_HOSTTYPE_INT4, nullptr, false, nullptr,
                                         -1, false),
                ORVEX_OK);
      EXPECT_EQ(value, 4);
      EXPECT_GT(n, 2u);  // the fetch info, the chunk and the result set needed one at least
      break;
    }
    EXPECT_EQ(rc, ORVEX_NOT_OK);
    EXPECT_EQ(f.s->error().getErrorCode(), -10760) << f.errorText();
    EXPECT_TRUE(f.s->results().empty());
    EXPECT_EQ(f.allocator.live_blocks(), before);
    ASSERT_LT(n, 50u);
  }
}

TEST(ReplyParsing, AQueryReplyMakesAResultSetOverItsFirstRows) {
  StatementFixture f;
  const Bytes reply =
      ReplyBuilder(5)
          .metadata(kNames)
          .resultSetId(0x0102030405060708)
          .part(P::PartKind::RESULTSETOPTIONS, P::testing::bigIntOption(1, 60), 1)
          .rows(concat({textField("Ada"), textField("Grace")}), 2, LAST)
          .part(P::PartKind::STATEMENT_CONTEXT,
                concat({P::testing::bigIntOption(2, 5), P::testing::bigIntOption(8, 100)}), 2)
          .bytes();
  ASSERT_EQ(parse(f, reply), ORVEX_OK) << f.errorText();
  ASSERT_EQ(f.s->results().size(), 1u);
  EXPECT_TRUE(f.s->isQuery());
  ResultSet& r = *f.s->getResultSet();
  EXPECT_EQ(r.getResultSetID().partValue(), 0x0102030405060708);
  EXPECT_EQ(r.getResultSetID().connectionId, 1);
  EXPECT_TRUE(r.getCachedView().maxAgeSet);
  EXPECT_EQ(r.getCachedView().maxAge, 60);
  EXPECT_FALSE(r.getCachedView().lastRefreshSet);
  ASSERT_EQ(r.next(), ORVEX_OK);
  EXPECT_EQ(text(r), "Ada");
  ASSERT_EQ(r.next(), ORVEX_OK);
  EXPECT_EQ(text(r), "Grace");
  EXPECT_EQ(r.next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(f.s->getCounter(24), 1u);  // a query counted
  EXPECT_EQ(f.s->getResultSetType(), RESULT_SET_FORWARD_ONLY);
  // A new execution drops the results (the cursor is closed on the server).
  f.s->resetResults(true);
  EXPECT_FALSE(f.s->isQuery());
  EXPECT_EQ(f.c.calls.back(), "sqlaexecute 1 type -1 flags 0x0");
}

TEST(ReplyParsing, NoRowsAnswers) {
  struct Case {
    const char* what;
    std::int16_t functionCode;
    std::int32_t rowsAffected;  // -9: no ROWSAFFECTED part
    bool rowNotFoundPart;
    bool simulate;
    ORVEX_Retcode result;
    std::size_t results;
  };
  const Case cases[] = {
      {"a query without rows: an empty result set", 5, -9, true, true, ORVEX_OK, 1},
      {"an UPDATE of no row", 2, 0, false, true, ORVEX_NO_DATA_FOUND, 0},
      {"an UPDATE of no row, SIMULATE_NODATAFOUND off", 2, 0, false, false, ORVEX_OK, 0},
      {"an UPDATE of one row", 2, 1, false, true, ORVEX_OK, 0},
      {"a procedure whose rows are not found", 8, -9, true, true, ORVEX_NO_DATA_FOUND, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    f.c.settings.simulateNoDataFound = c.simulate;
    ReplyBuilder b(c.functionCode);
    if (c.functionCode == 5) b.metadata(kNames).resultSetId(9);
    if (c.rowNotFoundPart) b.rows({}, 0, ROW_NOT_FOUND);
    if (c.rowsAffected != -9) b.rowsAffected(c.rowsAffected);
    EXPECT_EQ(parse(f, b.bytes()), c.result) << f.errorText();
    ASSERT_EQ(f.s->results().size(), c.results);
    if (c.results == 1) {
      ResultSet& r = *f.s->results()[0];
      EXPECT_EQ(r.getCurrentChunk(), nullptr);
      EXPECT_EQ(r.getResultCount(), 0);
      EXPECT_EQ(r.next(), ORVEX_NO_DATA_FOUND);
    }
  }
}

TEST(ReplyParsing, ResultSetOptionsBeforeEveryIdAreIgnored) {
  StatementFixture f;
  const Bytes reply = ReplyBuilder(5)
                          .part(P::PartKind::RESULTSETOPTIONS, P::testing::bigIntOption(1, 60), 1)
                          .metadata(kNames)
                          .resultSetId(9)
                          .rows(textField("x"), 1, LAST)
                          .bytes();
  ASSERT_EQ(parse(f, reply), ORVEX_OK);
  EXPECT_FALSE(f.s->results()[0]->getCachedView().maxAgeSet);
}

TEST(ReplyParsing, SeveralResultSetsNeedAsManyDescriptions) {
  {
    // Two results, rows for the first only: the second starts without rows
    // of its own and fetches them.
    StatementFixture f;
    const Bytes reply = ReplyBuilder(8 + 1)
                            .metadata(kNames)
                            .resultSetId(1)
                            .metadata({columnOf(ORVEX_SQLTYPE_VARBINARY, 4, "B")})
                            .resultSetId(2)
                            .rows(textField("first"), 1, LAST)
                            .bytes();
    ASSERT_EQ(parse(f, reply), ORVEX_OK) << f.errorText();
    ASSERT_EQ(f.s->results().size(), 2u);
    ResultSet& first = *f.s->results()[0];
    ResultSet& second = *f.s->results()[1];
    EXPECT_EQ(first.getResultSetID().partValue(), 1);
    EXPECT_EQ(second.getResultSetID().partValue(), 2);
    ASSERT_EQ(first.next(), ORVEX_OK);
    EXPECT_EQ(text(first), "first");
    EXPECT_EQ(second.getCurrentChunk()->getChunkSize(), 0);
    EXPECT_EQ(second.getColumnTranslator(1)->getTypeCode(), ORVEX_SQLTYPE_VARBINARY);
  }
  {
    StatementFixture f;
    const Bytes reply = ReplyBuilder(9)
                            .metadata(kNames)
                            .resultSetId(1)
                            .metadata(kNames)
                            .resultSetId(2)
                            .resultSetId(3)
                            .bytes();
    EXPECT_EQ(parse(f, reply), ORVEX_NOT_OK);
    EXPECT_EQ(f.s->error().getErrorCode(), -10917);
    EXPECT_TRUE(f.s->results().empty());
  }
}

TEST(ReplyParsing, RepliesThatMakeNoResultSet) {
  struct Case {
    const char* what;
    Bytes reply;
    std::int32_t code;
  };
  Bytes badNames = P::testing::columnMetadata(kNames);
  badNames[16] = 0x7F;  // the column name's offset beyond the part
  const Bytes fourColumns = P::testing::columnMetadata(kFour);
  Bytes longName = fourColumns;
  longName[longName.size() - 2] = 200;  // the last name ("D") runs past the part
  Bytes pastTheArea = fourColumns;
  for (int i = 0; i < 4; ++i) pastTheArea[8 + i] = 0;  // the first table name at the
  pastTheArea[8] = 8;  // name area's end (its 8 bytes hold the four column names)
  const auto metadataReply = [](const Bytes& metadata, std::int32_t columns) {
    return ReplyBuilder(5)
        .part(P::PartKind::RESULTSETMETADATA, metadata, columns)
        .resultSetId(1)
        .rows(fourColumnRow(1), 1, LAST)
        .bytes();
  };
  Bytes flaggedCode = fourColumns;
  flaggedCode[1] = 0x83;  // INT with the NULL bit: no column type
  const Case cases[] = {
      {"a query without metadata",
       ReplyBuilder(5).resultSetId(1).rows(textField("x"), 1, LAST).bytes(), -10905},
      {"a column of a class not built",
       queryReply({columnOf(ORVEX_SQLTYPE_BRISCSTREAM, 0)}, 1, {}, 0, ROW_NOT_FOUND), -10808},
      {"a column type without translator", queryReply({columnOf(99, 0)}, 1, {}, 0, ROW_NOT_FOUND),
       -10333},
      {"a name outside the metadata",
       ReplyBuilder(5).part(P::PartKind::RESULTSETMETADATA, badNames, 1).resultSetId(1).bytes(),
       -10905},
      {"a result set id cut short",
       ReplyBuilder(5).metadata(kNames).part(P::PartKind::RESULTSETID, Bytes{1, 2, 3}, 1).bytes(),
       -10905},
      {"a name offset past the name area", metadataReply(pastTheArea, 4), -10905},
      {"a name length past the part", metadataReply(longName, 4), -10905},
      {"more columns than descriptors", metadataReply(fourColumns, 5), -10905},
      {"a huge column count", metadataReply(fourColumns, 1 << 30), -10905},
      {"a negative column count", metadataReply(fourColumns, -2), -10905},
      {"descriptors cut short",
       metadataReply(Bytes(fourColumns.begin(), fourColumns.begin() + 40), 2), -10905},
      {"a type code with the NULL bit", metadataReply(flaggedCode, 4), -10333},
      {"rows beside ROW_NOT_FOUND",
       ReplyBuilder(5)
           .metadata(kNames)
           .resultSetId(1)
           .rows(textField("x"), 1, ROW_NOT_FOUND)
           .bytes(),
       -10905},
      // The first result is whole: it is not made either.
      {"the second result's rows beside ROW_NOT_FOUND",
       ReplyBuilder(9)
           .metadata(kNames)
           .resultSetId(1)
           .rows(textField("x"), 1, LAST)
           .metadata(kNames)
           .resultSetId(2)
           .rows(textField("y"), 1, ROW_NOT_FOUND)
           .bytes(),
       -10905},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    EXPECT_EQ(parse(f, c.reply), ORVEX_NOT_OK);
    EXPECT_EQ(f.s->error().getErrorCode(), c.code) << f.errorText();
    EXPECT_TRUE(f.s->results().empty());
  }
}

TEST(ReplyParsing, PartsThatContradictTheFunctionCodeBreakTheReply) {
  struct Case {
    const char* what;
    Bytes reply;
  };
  // A SELECT's reply under `code` (the builder is not copied: its segment
  // points into it).
  const auto select = [](std::int16_t code) {
    ReplyBuilder b(code);
    b.metadata(kNames).resultSetId(1).rows(textField("x"), 1, LAST);
    if (code == 2) b.rowsAffected(1);
    return b.bytes();
  };
  const Case cases[] = {
      {"a SELECT's result under function code 0", select(0)},
      {"a SELECT's result under a DML code", select(2)},
      {"a SELECT's result under a procedure call without results", select(8)},
      {"a result set id alone under function code 0", ReplyBuilder(0).resultSetId(1).bytes()},
      {"rows without an id under a DDL code",
       ReplyBuilder(1).rows(textField("x"), 1, LAST).bytes()},
      {"rows announced without data under function code 0",
       ReplyBuilder(0).rows({}, 3, LAST).bytes()},
      {"a query's code without a result set id",
       ReplyBuilder(5).metadata(kNames).rows(textField("x"), 1, LAST).bytes()},
      {"a procedure's results without an id", ReplyBuilder(9).metadata(kNames).bytes()},
      {"a query's code with no part", ReplyBuilder(6).bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    EXPECT_EQ(parse(f, c.reply), ORVEX_NOT_OK);
    EXPECT_EQ(f.s->error().getErrorCode(), -10905) << f.errorText();
    EXPECT_TRUE(f.s->results().empty());
    EXPECT_FALSE(f.s->isQuery());
  }
}

TEST(ReplyParsing, MalformedRowsFailWhenTheyAreReached) {
  struct Case {
    const char* what;
    Bytes rows;
    std::int32_t count;
    int whole;  // rows read before the failure
  };
  const Bytes two = concat({fourColumnRow(1), fourColumnRow(2)});
  Bytes pastThePart = fourColumnRow(1);
  pastThePart[5 + 9] = 100;  // the VARCHAR's length header
  Bytes badHeader = fourColumnRow(1);
  badHeader[5 + 9] = 250;
  const Case cases[] = {
      {"a field length past the part", pastThePart, 1, 0},
      {"a length header 248-254", badHeader, 1, 0},
      {"a row cut short", Bytes(two.begin(), two.end() - 2), 2, 1},
      {"fewer fields than columns", concat({fourColumnRow(1), P::testing::intField(2)}), 2, 1},
      {"more rows announced than sent", two, 3, 2},
      {"a negative row count", two, -2, 0},
      {"a negative row count without rows", {}, -3, 0},
      {"a wide length header past the part",
       concat({fourColumnRow(1), P::testing::intField(2), Bytes{0}, Bytes{247, 1}}), 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    ASSERT_EQ(parse(f, queryReply(kFour, 1, c.rows, c.count, LAST)), ORVEX_OK) << f.errorText();
    ResultSet& r = *f.s->getResultSet();
    for (int i = 0; i < c.whole; ++i) {
      ASSERT_EQ(r.next(), ORVEX_OK) << r.error().getErrorText();
      std::int32_t value = 0;
      std::int64_t indicator = 0;
      ASSERT_EQ(r.getRowSet()->getObject(1, &value, 4, ORVEX_HOSTTYPE_INT4, &indicator, false,
                                         nullptr, -1, false),
                ORVEX_OK);
      EXPECT_EQ(value, i + 1);
    }
    EXPECT_EQ(r.next(), ORVEX_NOT_OK);
    EXPECT_EQ(r.error().getErrorCode(), -10514) << r.error().getErrorText();
  }
}

TEST(ReplyParsing, AResultWithoutColumnsHasRowsWithoutValues) {
  StatementFixture f;
  ASSERT_EQ(parse(f, ReplyBuilder(5)
                         .part(P::PartKind::RESULTSETMETADATA, Bytes{}, 0)
                         .resultSetId(1)
                         .rows({}, 2, LAST)
                         .bytes()),
            ORVEX_OK)
      << f.errorText();
  ResultSet& r = *f.s->getResultSet();
  ASSERT_EQ(r.next(), ORVEX_OK);
  char text[8];
  std::int64_t indicator = 0;
  EXPECT_EQ(r.getRowSet()->getObject(1, text, sizeof text, ORVEX_HOSTTYPE_ASCII, &indicator, true,
                                     nullptr, -1, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(r.getRowSet()->error().getErrorCode(), -10310);
  ASSERT_EQ(r.next(), ORVEX_OK);
  EXPECT_EQ(r.next(), ORVEX_NO_DATA_FOUND);
}

TEST(ReplyParsing, SideEffectsOfTheFunctionCodeAndTheParts) {
  struct Case {
    std::int16_t functionCode;
    const char* call;
  };
  for (const Case& c : {Case{1, "onDDL"}, Case{11, "onCommit"}, Case{12, "onRollback"}}) {
    StatementFixture f;
    ASSERT_EQ(parse(f, ReplyBuilder(c.functionCode).rowsAffected(0).bytes()), ORVEX_OK);
    EXPECT_EQ(f.c.calls.back(), c.call);
  }
  // An unknown part is passed over; a deferred count of an INSERT reads 1.
  StatementFixture f;
  ASSERT_EQ(parse(f, ReplyBuilder(2)
                         .part(static_cast<P::PartKind>(99), Bytes{1, 2, 3}, 1)
                         .rowsAffected(-1)
                         .bytes()),
            ORVEX_OK);
  EXPECT_TRUE(f.s->isDeferredRowsAffected());
  EXPECT_EQ(f.s->getRowStatus()[0], 1);
  // Without a segment the reply is broken.
  ReplyPacket empty;
  bool describe = true;
  EXPECT_EQ(f.s->parseReply(empty, &describe, nullptr), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10905);
}

TEST(ReplyParsing, NoMemoryLeavesNoResultSetAndNothingBehind) {
  const Bytes reply = queryReply(kNames, 5, textField("x"), 1, LAST);
  for (std::size_t allowed = 0; allowed < 12; ++allowed) {
    SCOPED_TRACE(allowed);
    StatementFixture f;
    f.c.replies.push_back(reply);
    ReplyPacket packet;
    RequestPacket request(nullptr, zqtc::allocator::get_malloc_allocator());
    const std::uint32_t flags = 0;
    f.c.sqlaexecute(1, request, packet, flags, f.s->error(), false, true);
    const std::ptrdiff_t before = f.allocator.live_blocks();
    f.allocator.fail_after(allowed);
    bool describe = false;
    const ORVEX_Retcode rc = f.s->parseReply(packet, &describe, nullptr);
    f.allocator.stop_failing();
    if (rc == ORVEX_OK) {
      EXPECT_EQ(f.s->results().size(), 1u);
    } else {
      EXPECT_TRUE(f.s->results().empty());
      EXPECT_EQ(f.allocator.live_blocks(), before);
    }
  }
}

// A result column whose translator cannot be built for an exception other
// than a memory shortage is runtime error 183, which has no row of its own:
// it reads "Unknown error" (-10899), without the column or the exception's
// text (and not as the unhandled-exception error -10910).
TEST(ReplyParsing, AColumnTranslatorThatCannotBeBuiltReadsAsUnknownError) {
  StatementFixture f;
  reportColumnTranslatorFailure(f.s->error(), *f.s);
  EXPECT_EQ(f.s->error().getErrorCode(), -10899);
  EXPECT_EQ(f.errorText(), "Unknown error");
  EXPECT_EQ(f.s->error().getErrorCount(), 1u);
}

}  // namespace
}  // namespace ORVEX
