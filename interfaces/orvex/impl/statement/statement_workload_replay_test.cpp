// The workload replay figures and result hashes of a statement's replies,
// read by the statement's reply parsing on the recording connection: the
// figures replace the statement's (absent ones 0, the status its "none"
// value), an option cut short reads as 0, the later of two options wins;
// a result set's hash is the option-1 text of each line of the part after
// its RESULTSETID, comma-separated.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::columnOf;
using P::testing::ReplyBuilder;
using testing::Bytes;
using testing::StatementFixture;

constexpr std::int64_t NO_STATUS = std::numeric_limits<std::int64_t>::max();
constexpr std::uint8_t BIGINT = 4;
constexpr std::uint8_t STRING = 29;

// A line of BIGINT options {id, value}.
Bytes figureLine(const std::vector<std::pair<std::uint8_t, std::int64_t>>& options) {
  Bytes line;
  P::testing::appendLE(line, options.size(), 2);
  for (const auto& [id, value] : options) {
    line.push_back(id);
    line.push_back(BIGINT);
    P::testing::appendLE(line, static_cast<std::uint64_t>(value), 8);
  }
  return line;
}

// A line holding one option 1 of `text`.
Bytes hashLine(const std::string& text) {
  Bytes line;
  P::testing::appendLE(line, 1, 2);
  line.push_back(1);
  line.push_back(STRING);
  P::testing::appendLE(line, text.size(), 2);
  line.insert(line.end(), text.begin(), text.end());
  return line;
}

std::vector<std::int64_t> figures(Statement& s) {
  std::vector<std::int64_t> out;
  for (int i = 0; i < WorkloadReplayContext::FIGURE_COUNT; ++i) {
    out.push_back(s.getWorkloadReplayContext().figure(i));
  }
  return out;
}

void run(StatementFixture& f, const Bytes& reply) {
  f.c.replies.push_back(reply);
  ASSERT_EQ(f.s->execute("UPDATE T SET A = 1", -3, ORVEX_StringEncodingType::Ascii, false, false),
            ORVEX_OK)
      << f.errorText();
}

TEST(StatementWorkloadReplay, TheFiguresOfEachReplyReplaceTheLast) {
  StatementFixture f;
  const Bytes first = figureLine({{4, 11}, {6, 12}, {16, 3}, {99, 7}});
  run(f,
      ReplyBuilder(3).rowsAffected(1).part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, first, 1).bytes());
  EXPECT_EQ(figures(*f.s), (std::vector<std::int64_t>{11, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
  // The later option and the later part of an id win; an option whose
  // value is cut by the end of the part reads 0.
  Bytes cut = figureLine({{5, 21}, {9, 22}});
  cut.resize(cut.size() - 1);
  run(f, ReplyBuilder(3)
             .rowsAffected(1)
             .part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, figureLine({{4, 1}, {4, 2}, {12, 5}}), 1)
             .part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, figureLine({{12, 6}}), 1)
             .part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, cut, 1)
             .bytes());
  EXPECT_EQ(figures(*f.s),
            (std::vector<std::int64_t>{2, 21, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, NO_STATUS}));
  // A reply without the part: every counter 0, no status.
  run(f, ReplyBuilder(3).rowsAffected(1).bytes());
  EXPECT_EQ(figures(*f.s),
            (std::vector<std::int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NO_STATUS}));
}

// The figures come from every part of the reply, also from those behind a
// part that fails the parse (a RESULTSETID part of four bytes).
TEST(StatementWorkloadReplay, PartsBehindAPartThatFailsTheParseCountToo) {
  StatementFixture f;
  f.c.replies.push_back(
      ReplyBuilder(5)
          .part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, figureLine({{4, 7}}), 1)
          .part(P::PartKind::RESULTSETID, Bytes{1, 2, 3, 4}, 1)
          .part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, figureLine({{5, 8}, {16, 2}}), 1)
          .bytes());
  EXPECT_EQ(f.s->execute("SELECT A FROM T", -3, ORVEX_StringEncodingType::Ascii, false, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.errorText(), "Invalid reply packet structure");
  EXPECT_EQ(figures(*f.s), (std::vector<std::int64_t>{7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
}

TEST(StatementWorkloadReplay, TheResultHashOfEachResultSet) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // none: no part
    bool hasHash;
    std::string hash;
  };
  const Case cases[] = {
      {"three lines", {"ab", "", "cd"}, true, "ab,,cd"},
      {"an empty first text", {"", "cd"}, true, "cd"},
      {"only an empty text", {""}, true, ""},
      {"no part", {}, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StatementFixture f;
    Bytes part;
    for (const std::string& line : k.lines) {
      const Bytes bytes = hashLine(line);
      part.insert(part.end(), bytes.begin(), bytes.end());
    }
    ReplyBuilder reply(5);
    reply.metadata({columnOf(ORVEX_SQLTYPE_INT, 10, "A")}).resultSetId(7);
    if (!k.lines.empty()) {
      reply.part(P::PartKind::WORKLOAD_REPLAY_CONTEXT, part,
                 static_cast<std::int32_t>(k.lines.size()));
    }
    reply.rows(P::testing::intField(1), 1, P::PartAttributes::LAST_PACKET);
    f.c.replies.push_back(reply.bytes());
    ASSERT_EQ(f.s->execute("SELECT A FROM T", -3, ORVEX_StringEncodingType::Ascii, false, false),
              ORVEX_OK)
        << f.errorText();
    ResultSet* r = f.s->getResultSet();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->hasReplayHash(), k.hasHash);
    EXPECT_EQ(std::string(r->getReplayHash().c_str()), k.hash);
  }
}

}  // namespace
}  // namespace ORVEX
