#include "interfaces/orvex/impl/transactions/transaction_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/transactions/testing/transaction_owner_double.h"
#include "interfaces/orvex/impl/transactions/testing/transaction_steps.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/sstream.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

using testing::runTransactionSteps;
using testing::TransactionOp;
using testing::TransactionOwnerDouble;
using testing::TransactionStep;
using Ids = std::vector<std::int32_t>;

constexpr std::int32_t NOT_PRIMARY = 200501;
constexpr std::int32_t NOT_STARTED = 200502;
constexpr std::int32_t NO_PRIMARY = 200503;
constexpr std::int32_t NO_XA = 200504;
constexpr std::int32_t NOT_MEMBER = 200505;

struct SequenceCase {
  const char* name;
  std::vector<TransactionStep> steps;  // run on a record whose primary is 1
  TransactionState state;
  std::int32_t primary;
  Ids read;
  Ids write;
  Ids candidates = {};
};

// gtest names a failing case by its name.
void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class TransactionSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(TransactionSequences, GiveTheirStateAndMembers) {
  const SequenceCase& c = GetParam();
  TransactionOwnerDouble owner;
  Transaction t(zqtc::allocator::get_default(), owner);
  owner.transaction = &t;
  owner.anchorId = 1;
  t.setPrimaryConnectionId(1);

  EXPECT_EQ(runTransactionSteps(t, c.steps), "");
  EXPECT_EQ(t.getState(), c.state);
  EXPECT_EQ(t.getPrimaryConnectionId(), c.primary);
  EXPECT_EQ(testing::idsOf(t.getReadMembers()), c.read);
  EXPECT_EQ(testing::idsOf(t.getWriteMembers()), c.write);
  EXPECT_EQ(testing::idsOf(t.getXAJoinCandidates()), c.candidates);
  for (const std::int32_t id : c.read) EXPECT_FALSE(t.isWriteMember(id)) << id;
}

using Op = TransactionOp;
const SequenceCase SEQUENCES[] = {
    {"ReadOnPrimaryStartsRead", {{Op::MARK_READ, 1}}, TransactionState::READ, 1, {1}, {}},
    {"ReadOnOtherWithoutTransaction",
     {{Op::MARK_READ, 2, NOT_PRIMARY}},
     TransactionState::NONE,
     1,
     {},
     {}},
    {"ReadOfNonMemberInRead",
     {{Op::MARK_READ, 1}, {Op::MARK_READ, 2, NOT_MEMBER}},
     TransactionState::READ,
     1,
     {1},
     {}},
    {"ReadOfJoinedReader",
     {{Op::MARK_READ, 1}, {Op::ADD_READ, 2}, {Op::MARK_READ, 2}},
     TransactionState::READ,
     1,
     {1, 2},
     {}},
    {"ReadOfHintRoutedInRead",
     {{Op::ADD_HINT_ROUTED, 7}, {Op::MARK_READ, 1}, {Op::MARK_READ, 7}},
     TransactionState::READ,
     1,
     {1},
     {}},
    {"WriteOnPrimaryStartsWrite", {{Op::MARK_WRITE, 1}}, TransactionState::WRITE, 1, {}, {1}},
    {"WriteInReadMovesPrimaryToWriters",
     {{Op::MARK_READ, 1}, {Op::ADD_READ, 2}, {Op::MARK_WRITE, 1}},
     TransactionState::WRITE,
     1,
     {2},
     {1}},
    {"WriteInReadFromOther",
     {{Op::MARK_READ, 1}, {Op::ADD_READ, 2}, {Op::MARK_WRITE, 2, NOT_PRIMARY}},
     TransactionState::READ,
     1,
     {1, 2},
     {}},
    {"WriteOfOtherWithOneWriter",
     {{Op::MARK_WRITE, 1}, {Op::MARK_WRITE, 2, NOT_PRIMARY}, {Op::MARK_WRITE, 1}},
     TransactionState::WRITE,
     1,
     {},
     {1}},
    {"WriteOfOneWriterWithoutPrimary",
     {{Op::MARK_WRITE, 1}, {Op::SET_PRIMARY, 0}, {Op::MARK_WRITE, 1, NO_PRIMARY}},
     TransactionState::WRITE,
     0,
     {},
     {1}},
    {"WriteOfNonMemberWithTwoWriters",
     {{Op::MARK_WRITE, 1},
      {Op::SET_XA_ID, 1},
      {Op::COMPLETE_JOIN, 2},
      {Op::MARK_WRITE, 2},
      {Op::MARK_WRITE, 3, NOT_MEMBER}},
     TransactionState::WRITE,
     1,
     {},
     {1, 2}},
    {"UpgradeOfPrimary",
     {{Op::MARK_READ, 1}, {Op::UPGRADE, 1}},
     TransactionState::WRITE,
     1,
     {},
     {1}},
    {"UpgradeOfOther",
     {{Op::MARK_READ, 1}, {Op::ADD_READ, 2}, {Op::UPGRADE, 2, NOT_PRIMARY}},
     TransactionState::READ,
     1,
     {1, 2},
     {}},
    {"AddReadWithoutTransaction",
     {{Op::ADD_READ, 2, NOT_STARTED}},
     TransactionState::NONE,
     1,
     {},
     {}},
    {"AddReadOfWriterKeepsItWriting",
     {{Op::MARK_WRITE, 1}, {Op::ADD_READ, 1}, {Op::ADD_READ, 2}},
     TransactionState::WRITE,
     1,
     {2},
     {1}},
    {"CandidateWithoutTransaction",
     {{Op::ADD_CANDIDATE, 2, NOT_STARTED}},
     TransactionState::NONE,
     1,
     {},
     {}},
    {"CandidateWithoutXAId",
     {{Op::MARK_WRITE, 1}, {Op::ADD_CANDIDATE, 2, NO_XA}, {Op::COMPLETE_JOIN, 2, NO_XA}},
     TransactionState::WRITE,
     1,
     {},
     {1}},
    {"CandidateReadsWithoutMembership",
     {{Op::MARK_WRITE, 1}, {Op::SET_XA_ID, 1}, {Op::ADD_CANDIDATE, 2}, {Op::MARK_READ, 2}},
     TransactionState::WRITE,
     1,
     {},
     {1},
     {2}},
    {"CompletedJoinMovesReaderToWriters",
     {{Op::MARK_READ, 1},
      {Op::ADD_READ, 2},
      {Op::MARK_WRITE, 1},
      {Op::SET_XA_ID, 1},
      {Op::ADD_CANDIDATE, 2},
      {Op::ADD_CANDIDATE, 3},
      {Op::COMPLETE_JOIN, 2}},
     TransactionState::WRITE,
     1,
     {},
     {1, 2},
     {3}},
    {"CandidatesCleared",
     {{Op::MARK_WRITE, 1}, {Op::SET_XA_ID, 1}, {Op::ADD_CANDIDATE, 2}, {Op::CLEAR_CANDIDATES}},
     TransactionState::WRITE,
     1,
     {},
     {1}},
    {"XAIdOnOther", {{Op::SET_XA_ID, 2, NOT_PRIMARY}}, TransactionState::NONE, 1, {}, {}},
    {"XAIdWithoutPrimary",
     {{Op::SET_PRIMARY, 0}, {Op::SET_XA_ID, 0, NO_PRIMARY}},
     TransactionState::NONE,
     0,
     {},
     {}},
    {"EndEmptiesAndChoosesAnchor",
     {{Op::MARK_WRITE, 1},
      {Op::SET_PRIMARY, 4},
      {Op::SET_XA_ID, 4},
      {Op::ADD_CANDIDATE, 2},
      {Op::END}},
     TransactionState::NONE,
     1,
     {},
     {}},
    {"EndWithResetPrimary",
     {{Op::MARK_READ, 1}, {Op::END_RESET_PRIMARY}, {Op::MARK_READ, 1, NOT_PRIMARY}},
     TransactionState::NONE,
     0,
     {},
     {}},
    {"NextTransactionAfterEnd",
     {{Op::MARK_WRITE, 1}, {Op::END}, {Op::MARK_READ, 1}},
     TransactionState::READ,
     1,
     {1},
     {}},
    // The result codes of replies (0 to 9).
    {"ActionNone", {{Op::ACTION, 1, 0, 0}}, TransactionState::NONE, 1, {}, {}},
    {"ActionWrite", {{Op::ACTION, 1, 0, 1}}, TransactionState::WRITE, 1, {}, {1}},
    {"ActionRead", {{Op::ACTION, 1, 0, 2}}, TransactionState::READ, 1, {1}, {}},
    {"ActionWriteOfOther", {{Op::ACTION, 2, NOT_PRIMARY, 1}}, TransactionState::NONE, 1, {}, {}},
    {"ActionCommit",
     {{Op::ACTION, 1, 0, 2}, {Op::ACTION, 1, 0, 3}},
     TransactionState::NONE,
     1,
     {},
     {}},
    {"ActionRollback",
     {{Op::ACTION, 1, 0, 1}, {Op::ACTION, 1, 0, 4}},
     TransactionState::NONE,
     1,
     {},
     {}},
    {"ActionCloseSessionLeavesRecord",
     {{Op::ACTION, 1, 0, 1}, {Op::ACTION, 1, 0, 5}},
     TransactionState::WRITE,
     1,
     {},
     {1}},
    {"ActionCommitWithReadOnOther",
     {{Op::ACTION, 1, 0, 1}, {Op::ACTION, 2, 0, 6}},
     TransactionState::READ,
     2,
     {2},
     {}},
    {"ActionCommitWithWrite",
     {{Op::ACTION, 1, 0, 2}, {Op::ACTION, 1, 0, 7}},
     TransactionState::WRITE,
     1,
     {},
     {1}},
    {"ActionRollbackWithRead",
     {{Op::ACTION, 1, 0, 1}, {Op::ACTION, 3, 0, 8}},
     TransactionState::READ,
     3,
     {3},
     {}},
    {"ActionRollbackWithWrite",
     {{Op::ACTION, 1, 0, 2}, {Op::ACTION, 3, 0, 9}},
     TransactionState::WRITE,
     3,
     {},
     {3}},
    {"ActionUnknownCode",
     {{Op::ACTION, 1, 0, 1}, {Op::ACTION, 1, 0, 10}, {Op::ACTION, 1, 0, -1}},
     TransactionState::WRITE,
     1,
     {},
     {1}},
};

INSTANTIATE_TEST_SUITE_P(Table, TransactionSequences, ::testing::ValuesIn(SEQUENCES),
                         [](const auto& param) { return std::string(param.param.name); });

// The primary of the next transaction by PRIMARYCONNECTION, last-execute
// and anchor ids, and reset-primary.
TEST(TransactionEnd, ChoosesTheNextPrimary) {
  struct Case {
    const char* property;
    std::int32_t lastExecute, anchor;
    bool resetPrimary;
    std::int32_t primary;
    Ids updates;
  };
  const Case cases[] = {
      {nullptr, 5, 2, false, 2, {2}},       {"ANCHOR", 5, 2, false, 2, {2}},
      {"other", 5, 0, false, 9, {}},        {"LASTEXECUTE", 5, 2, false, 5, {5}},
      {"lastExecute", 0, 2, false, 2, {2}}, {"LASTEXECUTE", 0, 0, false, 9, {}},
      {"LastPrimary", 5, 2, false, 9, {}},  {"LASTPRIMARY", 5, 2, true, 0, {}},
      {"LASTEXECUTE", 5, 2, true, 0, {5}},  {"", 5, 2, false, 2, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property == nullptr ? "(none)" : c.property);
    TransactionOwnerDouble owner;
    owner.choice = primaryConnectionChoiceOf(c.property);
    owner.lastExecuteId = c.lastExecute;
    owner.anchorId = c.anchor;
    Transaction t(zqtc::allocator::get_default(), owner);
    owner.transaction = &t;
    t.setPrimaryConnectionId(9);
    t.markWriteTransaction(9);
    t.setCommandCounter(12);
    t.setCommitRedirected(true);
    t.addHintRouted(4);
    t.addWriteMemberAsOfLastReply(9);

    t.end(c.resetPrimary);
    EXPECT_EQ(t.getPrimaryConnectionId(), c.primary);
    EXPECT_EQ(owner.primaryUpdates, c.updates);
    EXPECT_EQ(t.getTransactionCounter(), 1u);
    EXPECT_EQ(t.getCommandCounter(), 0u);
    EXPECT_FALSE(t.isCommitRedirected());
    EXPECT_FALSE(t.isWriteMemberAsOfLastReply(9));
    EXPECT_TRUE(t.isHintRouted(4));
  }
}

TEST(TransactionErrors, NameTheConnectionThatIsNoMember) {
  TransactionOwnerDouble owner;
  Transaction t(zqtc::allocator::get_default(), owner);
  t.setPrimaryConnectionId(1);
  t.markWriteTransaction(1);
  t.addHintRouted(8);
  for (const bool write : {false, true}) {
    try {
      write ? t.assertWriteMember(-42) : t.assertMember(-42);
      ADD_FAILURE() << "nothing raised";
    } catch (const zqtc::exception& e) {
      EXPECT_EQ(e.error_code(), 200505);
      EXPECT_STREQ(e.parameter_value("id"), "-42");
      EXPECT_NE(e.line_number(), 0);
    }
    // Hint-routed connections pass both checks.
    EXPECT_NO_THROW(write ? t.assertWriteMember(8) : t.assertMember(8));
  }
}

// A hint-routed connection in a transaction is an internal error the SQL
// trace reports, at any level, and only then.
TEST(TransactionTrace, ReportsHintRoutedConnectionsInATransaction) {
  TransactionOwnerDouble owner;
  Transaction t(zqtc::allocator::get_default(), owner);
  t.addHintRouted(7);
  t.setPrimaryConnectionId(7);
  t.markWriteTransaction(7);  // trace off: nothing
  EXPECT_EQ(owner.trace(), "");
  owner.traceFlags = traceLevelBits(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG);
  t.assertNotHintRouted(7);
  EXPECT_EQ(owner.trace(), "");
  owner.traceFlags = traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_FATAL);
  t.assertNotHintRouted(3);
  EXPECT_EQ(owner.trace(), "");
  t.assertNotHintRouted(7);
  EXPECT_EQ(owner.trace(), "INTERNAL ERROR: USING A HINT ROUTED CONNECTION IN A TRANSACTION\n");
}

std::string dumpOf(const Transaction& t) {
  zqtc::ostringstream out(zqtc::allocator::get_default());
  out << t;
  const zqtc::string text = out.str();
  return std::string(text.data(), text.size());
}

TEST(TransactionDump, ListsMembersOnlyInsideATransaction) {
  TransactionOwnerDouble owner;
  Transaction t(zqtc::allocator::get_default(), owner);
  t.setPrimaryConnectionId(3);
  t.addHintRouted(11);
  EXPECT_EQ(dumpOf(t), "TRANSACTION:\n  STATE: NO TRANSACTION\n  PRIMARY: 3\n");

  t.markReadTransaction(3);
  t.addReadMember(5);
  t.upgradeToWriteTransaction(3);
  t.addReadMember(4);
  t.addWriteMemberAsOfLastReply(3);
  EXPECT_EQ(dumpOf(t),
            "TRANSACTION:\n"
            "  STATE: WRITE TRANSACTION\n"
            "  PRIMARY: 3\n"
            "  TRANSACTION MEMBERS (READ): [4, 5]\n"
            "  TRANSACTION MEMBERS (WRITE): [3]\n"
            "  TRANSACTION MEMBERS (WRITE TXN AS OF LAST REPLY) : [3]\n"
            "  HINT ROUTED CONNECTIONS: [11]\n");
}

std::string printed(const TransactionId& id) {
  zqtc::ostringstream out(zqtc::allocator::get_default());
  out << id;
  const zqtc::string text = out.str();
  return std::string(text.data(), text.size());
}

TEST(TransactionIdText, IsUpperCaseHexOrNil) {
  struct Case {
    std::vector<unsigned char> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{}, "T[NIL]"},
      {{0x01, 0xAB}, "T[01AB]"},
      {{0x00}, "T[00]"},
      {std::vector<unsigned char>(16, 0xF0), "T[F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0]"},
      {std::vector<unsigned char>(17, 0x0E), "T[0E0E0E0E0E0E0E0E0E0E0E0E0E0E0E0E0E]"},
  };
  zqtc::testing::counting_allocator heap;
  for (const Case& c : cases) {
    TransactionId id;
    id.assign(c.bytes.data(), c.bytes.size(), heap);
    EXPECT_EQ(printed(id), c.text);
    EXPECT_EQ(id.size(), c.bytes.size());
    EXPECT_EQ(heap.live_blocks(), c.bytes.size() > TransactionId::INLINE_CAPACITY ? 1 : 0);
  }
  EXPECT_EQ(heap.live_blocks(), 0);
}

// A new value may be taken from the id's own bytes, in place or in a block,
// and a long value that cannot be allocated keeps the old one.
TEST(TransactionIdValue, CopiesFromItselfAndKeepsTheOldValueWithoutMemory) {
  zqtc::testing::counting_allocator heap;
  std::vector<unsigned char> bytes(40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  TransactionId id;
  for (const std::size_t length : {40u, 30u, 10u, 6u}) {
    const std::vector<unsigned char> expected(bytes.end() - static_cast<long>(length), bytes.end());
    id.assign(id.size() == 0 ? bytes.data() : id.data() + (id.size() - length), length, heap);
    EXPECT_EQ(std::vector<unsigned char>(id.data(), id.data() + id.size()), expected);
  }

  id.assign(bytes.data(), 3, heap);
  heap.fail_after(0);
  EXPECT_THROW(id.assign(bytes.data(), 20, heap), zqtc::bad_alloc);
  heap.stop_failing();
  EXPECT_EQ(printed(id), "T[000102]");
  id.clear();
  EXPECT_EQ(heap.live_blocks(), 0);
}

// An operation that moves a reader to the writers and finds no memory for
// the new node leaves the record as it was.
TEST(TransactionFailures, WithoutMemoryLeaveTheRecordUnchanged) {
  using Move = void (*)(Transaction&);
  const struct {
    const char* name;
    Move move;
  } moves[] = {
      {"markWrite", [](Transaction& t) { t.markWriteTransaction(1); }},
      {"upgrade", [](Transaction& t) { t.upgradeToWriteTransaction(1); }},
      {"completeXAJoin", [](Transaction& t) { t.completeXAJoin(1); }},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    zqtc::testing::counting_allocator heap;
    TransactionOwnerDouble owner;
    Transaction t(heap, owner);
    t.setPrimaryConnectionId(1);
    t.markReadTransaction(1);
    const unsigned char xa[] = {1, 2, 3};
    t.setXATransactionId(1, xa, sizeof xa);
    const std::string before = dumpOf(t);
    heap.fail_after(0);
    EXPECT_THROW(m.move(t), zqtc::bad_alloc);
    heap.stop_failing();
    EXPECT_EQ(dumpOf(t), before);
    EXPECT_TRUE(t.isReadMember(1));
  }
}

}  // namespace
}  // namespace ORVEX
