#include "interfaces/orvex/impl/transactions/transaction_joins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/transactions/testing/transaction_join_services_double.h"

namespace ORVEX {
namespace {

using testing::TransactionJoinServicesDouble;
using Ids = std::vector<std::int32_t>;
using Words = std::vector<std::string>;

// The record before the join: primary 1 in every case.
enum class Before { NONE, READ_1, WRITE_1, WRITE_1_XA, WRITE_1_XA_CANDIDATE_2, HINT_ROUTED_2 };

void prepare(TransactionJoinServicesDouble& c, Before before) {
  Transaction& t = c.transaction;
  t.setPrimaryConnectionId(1);
  static constexpr unsigned char XA_ID[] = {7};
  switch (before) {
    case Before::NONE:
      break;
    case Before::READ_1:
      t.markReadTransaction(1);
      break;
    case Before::WRITE_1:
      t.markWriteTransaction(1);
      break;
    case Before::WRITE_1_XA_CANDIDATE_2:
    case Before::WRITE_1_XA:
      t.markWriteTransaction(1);
      t.setXATransactionId(1, XA_ID, sizeof XA_ID);
      if (before == Before::WRITE_1_XA_CANDIDATE_2) t.addXAJoinCandidate(2);
      break;
    case Before::HINT_ROUTED_2:
      t.addHintRouted(2);
      t.markWriteTransaction(1);
      break;
  }
}

struct JoinCase {
  const char* name;
  Before before;
  std::int32_t id;
  bool forWrite;
  std::int32_t result;
  Words calls;  // after the first "prefetch"
  TransactionState state;
  std::int32_t primary;
  Ids read;
  Ids write;
  bool routed = false, xaStartSucceeds = true, joinSucceeds = true;
  std::int32_t joinReplacesWith = 0;
};

void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class TransactionJoins : public ::testing::TestWithParam<JoinCase> {};

TEST_P(TransactionJoins, ReturnTheIdToUseAndLeaveTheRecord) {
  const JoinCase& c = GetParam();
  TransactionJoinServicesDouble connection;
  prepare(connection, c.before);
  if (c.routed) connection.routed.insert(c.id);
  connection.xaStartSucceeds = c.xaStartSucceeds;
  connection.joinSucceeds = c.joinSucceeds;
  connection.joinReplacesWith = c.joinReplacesWith;

  EXPECT_EQ(joinToCurrentTransaction(connection, c.id, c.forWrite), c.result);
  ASSERT_FALSE(connection.calls.empty());
  EXPECT_EQ(connection.calls.front(), "prefetch");
  Words calls(connection.calls.begin() + 1, connection.calls.end());
  // The write join lets the prefetch in once more.
  if (!calls.empty() && calls.front() == "prefetch") calls.erase(calls.begin());
  EXPECT_EQ(calls, c.calls);
  const Transaction& t = connection.transaction;
  EXPECT_EQ(t.getState(), c.state);
  EXPECT_EQ(t.getPrimaryConnectionId(), c.primary);
  EXPECT_EQ(Ids(t.getReadMembers().begin(), t.getReadMembers().end()), c.read);
  EXPECT_EQ(Ids(t.getWriteMembers().begin(), t.getWriteMembers().end()), c.write);
}

using S = TransactionState;
const JoinCase JOIN_CASES[] = {
    {"NoneStartsOnTheId", Before::NONE, 3, true, 3, {"start 3 write"}, S::NONE, 3, {}, {}},
    {"ReadAddsAReader", Before::READ_1, 3, false, 3, {}, S::READ, 1, {1, 3}, {}},
    {"ReadOfAMemberAddsNothing", Before::READ_1, 1, false, 1, {}, S::READ, 1, {1}, {}},
    {"WriteInReadUpgradesOnTheId", Before::READ_1, 3, true, 3, {}, S::WRITE, 3, {1}, {3}},
    {"HintRoutedIsSkipped", Before::HINT_ROUTED_2, 2, true, 2, {}, S::WRITE, 1, {}, {1}},
    {"WriteMemberAsItIs", Before::WRITE_1, 1, true, 1, {}, S::WRITE, 1, {}, {1}},
    {"CandidateAsItIs", Before::WRITE_1_XA_CANDIDATE_2, 2, false, 2, {}, S::WRITE, 1, {}, {1}},
    {"RoutedWithoutJoin", Before::WRITE_1, 3, true, 3, {}, S::WRITE, 1, {}, {1}, true},
    {"XAStartThenJoin",
     Before::WRITE_1,
     3,
     true,
     3,
     {"xastart", "xajoin 3"},
     S::WRITE,
     1,
     {},
     {1, 3}},
    {"JoinWithOpenXA", Before::WRITE_1_XA, 3, false, 3, {"xajoin 3"}, S::WRITE, 1, {}, {1, 3}},
    {"JoinReplacedByReconnect",
     Before::WRITE_1_XA,
     3,
     true,
     8,
     {"xajoin 3"},
     S::WRITE,
     1,
     {},
     {1, 8},
     false,
     true,
     true,
     8},
    {"XAStartFails", Before::WRITE_1, 3, true, 0, {"xastart"}, S::WRITE, 1, {}, {1}, false, false},
    {"XAJoinFails",
     Before::WRITE_1_XA,
     3,
     true,
     0,
     {"xajoin 3"},
     S::WRITE,
     1,
     {},
     {1},
     false,
     true,
     false},
};

INSTANTIATE_TEST_SUITE_P(Table, TransactionJoins, ::testing::ValuesIn(JOIN_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TransactionJoinTrace, NamesTheJoinsAtTheirLevels) {
  struct Case {
    std::uint32_t level;
    Before before;
    std::int32_t id;
    bool joinSucceeds;
    const char* first;  // the first trace line, "" for none
  };
  const Case cases[] = {
      {TRACE_LEVEL_INFO, Before::HINT_ROUTED_2, 2, true,
       "SKIP ADDING HINT ROUTED CONNECTION 2 TO TRANSACTION\n"},
      {TRACE_LEVEL_WARNING, Before::HINT_ROUTED_2, 2, true, ""},
      {TRACE_LEVEL_INFO, Before::READ_1, 3, true, "ADD CONNECTION 3 TO TRANSACTION\n"},
      {TRACE_LEVEL_ERROR, Before::WRITE_1_XA, 3, false, "TRANSACTION: XAJOIN FAILED\n"},
      {TRACE_LEVEL_DEBUG, Before::WRITE_1, 1, true, "ADD CONNECTION 1 TO TRANSACTION\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    TransactionJoinServicesDouble connection;
    prepare(connection, c.before);
    connection.joinSucceeds = c.joinSucceeds;
    connection.owner.traceFlags = traceLevelBits(TRACE_SHIFT_SQL, c.level);
    joinToCurrentTransaction(connection, c.id, true);
    EXPECT_EQ(connection.owner.trace().substr(0, std::string(c.first).size()), c.first);
    EXPECT_EQ(connection.owner.trace().empty(), std::string(c.first).empty());
  }
  TransactionJoinServicesDouble member;
  prepare(member, Before::WRITE_1);
  member.owner.traceFlags = traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_DEBUG);
  joinToWriteTransaction(member, 1, true);
  EXPECT_EQ(member.owner.trace(), "TRANSACTION: 1 IS ALREADY MEMBER\n");
}

}  // namespace
}  // namespace ORVEX
