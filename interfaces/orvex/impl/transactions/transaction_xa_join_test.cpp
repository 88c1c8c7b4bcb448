#include "interfaces/orvex/impl/transactions/transaction_xa_join.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/testing/error_entries.h"
#include "interfaces/orvex/impl/transactions/testing/xa_join_services_double.h"

namespace ORVEX {
namespace {

using testing::XAJoinServicesDouble;
using Outcome = XAJoinServicesDouble::Outcome;
using Words = std::vector<std::string>;
using Codes = std::vector<std::int32_t>;
using Bytes = std::vector<std::uint8_t>;

// Little-endian fields, as the wire carries them.
void put(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

TEST(XAJoinRequest, CarriesTheTransactionIdInOneTransactionIdPart) {
  XAJoinServicesDouble connection;
  connection.packets.packetSize = 256;
  connection.autoCommit = true;
  Error error(zqtc::allocator::get_default());
  std::int32_t id = 4;

  ASSERT_EQ(joinDistributedTransaction(connection, id, error), 0);
  ASSERT_EQ(connection.sent.size(), 1u);
  const XAJoinServicesDouble::Sent& sent = connection.sent[0];
  EXPECT_EQ(sent.id, 4);
  EXPECT_EQ(sent.flags, 0xC2u);
  EXPECT_FALSE(sent.allowedWhileReconnecting);
  EXPECT_TRUE(sent.fallbackAllowed);

  Bytes expected;
  // Packet header: session id and packet count (set when sent), varpart
  // length 48 of 224, one segment, no options.
  put(expected, 0, 8);
  put(expected, 0, 4);
  put(expected, 48, 4);
  put(expected, 224, 4);
  put(expected, 1, 2);
  put(expected, 0, 2);
  put(expected, 0, 8);
  // Segment header: length 48, offset 0, one part, number 1, kind request,
  // message type 6, commit 1, command options 0.
  put(expected, 48, 4);
  put(expected, 0, 4);
  put(expected, 1, 2);
  put(expected, 1, 2);
  for (std::uint8_t b : {1, 6, 1, 0}) expected.push_back(b);
  put(expected, 0, 8);
  // Part header: kind 11, one argument, 3 bytes of 184.
  expected.push_back(11);
  expected.push_back(0);
  put(expected, 1, 2);
  put(expected, 0, 4);
  put(expected, 3, 4);
  put(expected, 184, 4);
  for (std::uint8_t b : {0x01, 0xAB, 0x02, 0, 0, 0, 0, 0}) expected.push_back(b);
  EXPECT_EQ(sent.bytes, expected);
}

struct BuildCase {
  const char* name;
  std::uint64_t packetSize;
  std::vector<std::uint8_t> xaId;  // empty: no distributed transaction
  std::int32_t result;
  Codes errors;
};

void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const BuildCase BUILD_CASES[] = {
    {"NoRoomForTheSegment", 40, {1}, 1, {-10902}},
    {"NoRoomForThePart", 56, {1}, 1, {-10902}},
    {"NoDistributedTransaction", 256, {}, 1, {-10921}},
    {"TransactionIdDoesNotFit", 80, std::vector<std::uint8_t>(9, 7), 1, {-10901}},
    {"TransactionIdThatJustFits", 80, std::vector<std::uint8_t>(8, 7), 0, {}},
};
// clang-format on

class XAJoinRequestBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(XAJoinRequestBuild, SendsNothingWhenTheRequestCannotBeBuilt) {
  const BuildCase& c = GetParam();
  XAJoinServicesDouble connection;
  connection.packets.packetSize = c.packetSize;
  if (c.xaId.empty()) {
    connection.record.end(false);
    connection.record.setPrimaryConnectionId(1);
    connection.record.markWriteTransaction(1);
  } else {
    connection.record.setXATransactionId(1, c.xaId.data(), c.xaId.size());
  }
  Error error(zqtc::allocator::get_default());
  std::int32_t id = 4;

  EXPECT_EQ(joinDistributedTransaction(connection, id, error), c.result);
  EXPECT_EQ(testing::errorCodesOf(error), c.errors);
  EXPECT_EQ(connection.sent.size(), c.result == 0 ? 1u : 0u);
  EXPECT_EQ(connection.calls.back(), "unlock");
}

INSTANTIATE_TEST_SUITE_P(Cases, XAJoinRequestBuild, ::testing::ValuesIn(BUILD_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

struct AttemptCase {
  const char* name;
  std::vector<Outcome> outcomes;
  std::vector<std::int32_t> reopenIds;
  std::uint32_t volume;
  std::int32_t result;
  std::int32_t idAfter;
  Codes errors;
  std::string errorText;
  Words calls;
};

void PrintTo(const AttemptCase& c, std::ostream* out) { *out << c.name; }

// name, outcomes, reopened ids, volume -> result, id, errors, current error text, calls
// clang-format off
const AttemptCase ATTEMPT_CASES[] = {
    {"JoinsOnTheFirstAttempt", {Outcome::OK}, {}, 10, 0, 4, {}, "", {"lock", "execute 4", "unlock"}},
    {"AFailureOtherThanALostConnectionIsReturned", {Outcome::FAILED}, {}, 10, 1, 4, {XAJoinServicesDouble::FAILED_CODE}, "request failed", {"lock", "execute 4", "unlock"}},
    {"ALostConnectionJoinsOnANewConnectionToItsVolume", {Outcome::LOST, Outcome::OK}, {5}, 10, 0, 5, {}, "", {"lock", "execute 4", "forget 4", "open 1/10", "unlock", "lock", "execute 5", "unlock"}},
    {"AFailedReconnectReturnsTheLostConnectionsError", {Outcome::LOST}, {0}, 10, 1, 4, {XAJoinServicesDouble::LOST_CODE}, "connection 4 lost", {"lock", "execute 4", "forget 4", "open 1/10", "unlock"}},
    {"AnUnknownVolumeReturnsTheLostConnectionsError", {Outcome::LOST}, {5}, NO_VOLUME_ID, 1, 4, {XAJoinServicesDouble::LOST_CODE}, "connection 4 lost", {"lock", "execute 4", "forget 4", "unlock"}},
    {"ThreeLostConnectionsFailWithTheLastOnesError", {Outcome::LOST, Outcome::LOST, Outcome::LOST}, {5, 6, 7}, 10, 1, 6, {XAJoinServicesDouble::LOST_CODE}, "connection 6 lost", {"lock", "execute 4", "forget 4", "open 1/10", "unlock", "lock", "execute 5", "forget 5", "open 1/10", "unlock", "lock", "execute 6", "unlock"}},
};
// clang-format on

class XAJoinAttempts : public ::testing::TestWithParam<AttemptCase> {};

TEST_P(XAJoinAttempts, JoinOrReportWhatStoppedThem) {
  const AttemptCase& c = GetParam();
  XAJoinServicesDouble connection;
  connection.outcomes.assign(c.outcomes.begin(), c.outcomes.end());
  connection.reopenIds.assign(c.reopenIds.begin(), c.reopenIds.end());
  connection.volume = c.volume;
  Error error(zqtc::allocator::get_default());
  std::int32_t id = 4;

  EXPECT_EQ(joinDistributedTransaction(connection, id, error), c.result);
  EXPECT_EQ(id, c.idAfter);
  EXPECT_EQ(testing::errorCodesOf(error), c.errors);
  EXPECT_EQ(testing::currentErrorText(error), c.errorText);
  EXPECT_EQ(connection.calls, c.calls);
  // Only a join that succeeded makes the connection a write member.
  EXPECT_EQ(connection.record.isWriteMember(c.idAfter), c.result == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, XAJoinAttempts, ::testing::ValuesIn(ATTEMPT_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(XAJoinImplicit, MarksACandidateAndSendsNothing) {
  const struct {
    const char* name;
    bool alreadyCandidate;
    bool physicalExists;
    bool xaOpen;
    std::int32_t result;
    bool candidate;
    std::size_t sent;
    Codes errors;
  } cases[] = {
      {"new candidate", false, true, true, 0, true, 0, {}},
      {"already a candidate", true, true, true, 0, true, 0, {}},
      {"no such physical connection: explicit join", false, false, true, 0, false, 1, {}},
      {"no distributed transaction: refused", false, true, false, 1, false, 0, {-10922}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XAJoinServicesDouble connection;
    connection.implicitXAActive = true;
    if (!c.xaOpen) {
      connection.record.end(false);
      connection.record.setPrimaryConnectionId(1);
      connection.record.markWriteTransaction(1);
    }
    if (c.alreadyCandidate) connection.record.addXAJoinCandidate(4);
    if (!c.physicalExists) connection.physicals.clear();
    Error error(zqtc::allocator::get_default());
    std::int32_t id = 4;

    EXPECT_EQ(joinDistributedTransaction(connection, id, error), c.result);
    EXPECT_EQ(connection.record.isXAJoinCandidate(4), c.candidate);
    EXPECT_EQ(connection.sent.size(), c.sent);
    EXPECT_EQ(testing::errorCodesOf(error), c.errors);
  }
}

TEST(XAJoinTrace, ALostConnectionIsTracedBeforeTheReconnect) {
  XAJoinServicesDouble connection;
  connection.outcomes = {Outcome::LOST};
  connection.reopenIds = {0};
  connection.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR));
  Error error(zqtc::allocator::get_default());
  std::int32_t id = 4;

  EXPECT_EQ(joinDistributedTransaction(connection, id, error), 1);
  connection.runtime.setTraceFlags(0);
  const std::string trace = connection.runtime.trace();
  const std::string lost =
      "::JOIN DISTRIBUTED TRANSACTION LOST CONNECTION, ATTEMPTING RECONNECT WITHOUT ERROR";
  const std::string failed =
      "::JOIN DISTRIBUTED TRANSACTION FAILED TO RECONNECT: -10807 "
      "connection 4 lost ";
  EXPECT_EQ(trace.rfind(lost, 0), 0u) << trace;
  EXPECT_NE(trace.find("\n" + failed), std::string::npos) << trace;
}

}  // namespace
}  // namespace ORVEX
