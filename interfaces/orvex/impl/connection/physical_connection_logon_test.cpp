// The logon step of a logical connection, driven through a scripted
// connection: the outcomes of a logon and of its CONNECT reply (built as
// the server writes it, its errors read by the real reply reader), the
// budget restart rules, the cookie offered, the DBSID, the anchor site
// type property and the trace lines.
#include "interfaces/orvex/impl/connection/physical_connection_logon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/scripted_logon_context.h"
#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::LogonTraceLine;
using testing::ScriptedEntry;
using testing::ScriptedLogonContext;

// The CONNECT reply: an ERROR segment with `entries` when there are any,
// else a RETURN segment; a connect options part with the options given.
struct ConnectReply {
  std::vector<ScriptedEntry> entries;
  bool withOptions = true;
  std::optional<std::string> databaseName = "DB1";
  std::optional<std::string> systemId = "X01";
};

std::vector<std::uint8_t> buildReply(const ConnectReply& spec) {
  P::testing::PacketBuilder b(1024);
  const auto kind = spec.entries.empty() ? P::SegmentKind::RETURN : P::SegmentKind::ERROR;
  P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(kind), 0);
  if (!spec.entries.empty()) {
    P::ErrorPart errors(b.addPart(s, P::partKindCode(P::PartKind::ERROR)));
    for (const ScriptedEntry& e : spec.entries) {
      errors.addError(e.code, 1, static_cast<std::int32_t>(e.text.size()),
                      static_cast<std::int8_t>(e.level), nullptr, e.text.data());
    }
    b.closePart(s, errors);
  }
  if (spec.withOptions) {
    P::ConnectOptionsPart options(b.addPart(s, P::partKindCode(P::PartKind::CONNECTOPTIONS)));
    std::int32_t count = 0;
    options.addIntOption(P::ConnectOptionsEnum::ConnectionID, 4711);
    ++count;
    if (spec.databaseName) {
      options.addStringOption(P::ConnectOptionsEnum::DatabaseName, spec.databaseName->data(),
                              static_cast<std::uint32_t>(spec.databaseName->size()));
      ++count;
    }
    if (spec.systemId) {
      options.addStringOption(P::ConnectOptionsEnum::SystemID, spec.systemId->data(),
                              static_cast<std::uint32_t>(spec.systemId->size()));
      ++count;
    }
    options.setArgumentCount(count);
    b.closePart(s, options);
  }
  b.finishReply();
  return b.bytes();
}

const std::string kGrantedCookie = "0123456789abcdefghijklmnopqrstuv";  // 32 characters
const std::string kOldCookie = "ZYXWVUTSRQPONMLKJIHGFEDCBA987654";
const ScriptedEntry kStaleWarning{8, 0, "stale warning of an earlier attempt"};
const ScriptedEntry kRejected{10, 1, "authentication failed"};
const ScriptedEntry kServerWarning{1347, 0, "password will expire"};
const ScriptedEntry kServerError{-708, 1, "invalid connect"};

// A scripted logon and what it must leave behind.
struct LogonCase {
  const char* name;
  // Sets the script; the default is a logon that succeeds with a reply
  // carrying DB1 and X01, and grants kGrantedCookie.
  void (*script)(ScriptedLogonContext&);
  ORVEX_Retcode result;
  std::vector<std::string> calls;
  std::vector<std::int32_t> codes;  // the error list afterwards, in order
  bool cookieKept;                  // false: cleared by the release
  std::string dbsid;                // afterwards
  bool reconnectRequired = false;
};

void PrintTo(const LogonCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kFull = {"authenticate", "getSQLError", "setFlags", "updateTopology",
                                        "evaluate"};

class Logon : public ::testing::TestWithParam<LogonCase> {};

TEST_P(Logon, FollowsTheScript) {
  const LogonCase& c = GetParam();
  ScriptedLogonContext context;
  context.setCookie(kOldCookie);
  context.dbsidValue.set("OLD", EncodedString::NTS, ORVEX_StringEncodingType::CESU8);
  context.connectReply = buildReply(ConnectReply{});
  context.grantedCookie = kGrantedCookie;
  c.script(context);

  bool reconnectRequired = false;
  EXPECT_EQ(PhysicalConnectionLogon::doConnection(context, false, reconnectRequired), c.result);

  EXPECT_EQ(context.calls, c.calls);
  std::vector<std::int32_t> codes;
  for (std::uint64_t i = 0; i < context.errors().getErrorCount(); ++i) {
    codes.push_back(context.errors().getErrorCode(static_cast<std::int64_t>(i)));
  }
  EXPECT_EQ(codes, c.codes);
  EXPECT_EQ(context.cookieText(), c.cookieKept ? kGrantedCookie : "");
  EXPECT_EQ(ScriptedLogonContext::textOf(context.dbsidValue), c.dbsid);
  EXPECT_EQ(reconnectRequired, c.reconnectRequired);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Logon,
    ::testing::Values(
        LogonCase{"Success", [](ScriptedLogonContext&) {}, ORVEX_OK, kFull, {}, true, "DB1X01"},
        LogonCase{"ReplyWithWarningsOnly",
                  [](ScriptedLogonContext& c) {
                    c.connectReply = buildReply(ConnectReply{{kServerWarning, kServerWarning}});
                  },
                  ORVEX_SUCCESS_WITH_INFO,
                  kFull,
                  {1347, 1347},
                  true,
                  "DB1X01"},
        LogonCase{"Rejected",
                  [](ScriptedLogonContext& c) {
                    c.authenticateResult = 1;
                    c.authenticateEntries = {kRejected};
                  },
                  ORVEX_NOT_OK,
                  {"authenticate", "release"},
                  {10},
                  false,
                  "OLD"},
        // A warning left current by an earlier attempt does not let a
        // failed logon go on.
        LogonCase{"StaleWarningThenRejected",
                  [](ScriptedLogonContext& c) {
                    testing::recordEntry(c.errors(), kStaleWarning);
                    c.authenticateResult = 1;
                    c.authenticateEntries = {kRejected};
                  },
                  ORVEX_NOT_OK,
                  {"authenticate", "release"},
                  {8, 10},
                  false,
                  "OLD"},
        // authenticate failing with a warning only still fails.
        LogonCase{"RejectedWithWarningOnly",
                  [](ScriptedLogonContext& c) {
                    c.authenticateResult = 1;
                    c.authenticateEntries = {kServerWarning};
                  },
                  ORVEX_NOT_OK,
                  {"authenticate", "release"},
                  {1347},
                  false,
                  "OLD"},
        LogonCase{"ReplyError",
                  [](ScriptedLogonContext& c) {
                    c.connectReply = buildReply(ConnectReply{{kServerWarning, kServerError}});
                  },
                  ORVEX_NOT_OK,
                  {"authenticate", "getSQLError", "release"},
                  {1347, -708},
                  false,
                  "OLD"},
        LogonCase{"StaleWarningThenReplyError",
                  [](ScriptedLogonContext& c) {
                    testing::recordEntry(c.errors(), kStaleWarning);
                    c.connectReply = buildReply(ConnectReply{{kServerError}});
                  },
                  ORVEX_NOT_OK,
                  {"authenticate", "getSQLError", "release"},
                  {8, -708},
                  false,
                  "OLD"},
        LogonCase{"TopologyFailure",
                  [](ScriptedLogonContext& c) { c.topologyResult = 1; },
                  ORVEX_NOT_OK,
                  {"authenticate", "getSQLError", "setFlags", "updateTopology", "release"},
                  {-10709},
                  false,
                  "DB1X01"},
        LogonCase{
            "OptionsFailure",
            [](ScriptedLogonContext& c) {
              c.evaluationResult = 1;
              c.evaluationEntry = ScriptedEntry{-10709, 1, "data format"};
            },
            ORVEX_NOT_OK,
            {"authenticate", "getSQLError", "setFlags", "updateTopology", "evaluate", "release"},
            {-10709},
            false,
            "DB1X01"},
        LogonCase{"NoOptionsPart",
                  [](ScriptedLogonContext& c) {
                    ConnectReply reply;
                    reply.withOptions = false;
                    c.connectReply = buildReply(reply);
                  },
                  ORVEX_OK,
                  kFull,
                  {},
                  true,
                  "OLD"},
        LogonCase{"OptionsWithoutSystemId",
                  [](ScriptedLogonContext& c) {
                    ConnectReply reply;
                    reply.systemId.reset();
                    c.connectReply = buildReply(reply);
                  },
                  ORVEX_OK,
                  kFull,
                  {},
                  true,
                  "OLD"},
        LogonCase{"EvaluationAsksForReconnect",
                  [](ScriptedLogonContext& c) { c.evaluationRequiresReconnect = true; },
                  ORVEX_OK,
                  kFull,
                  {},
                  true,
                  "DB1X01",
                  true}),
    [](const ::testing::TestParamInfo<LogonCase>& param) { return param.param.name; });

TEST(LogonDetails, WarningsStayReadableAndTheFailuresNameTheirError) {
  ScriptedLogonContext warned;
  warned.connectReply = buildReply(ConnectReply{{kServerWarning}});
  bool reconnect = false;
  ASSERT_EQ(PhysicalConnectionLogon::doConnection(warned, false, reconnect),
            ORVEX_SUCCESS_WITH_INFO);
  EXPECT_EQ(warned.errors().getErrorLevel(), 0);
  EXPECT_STREQ(warned.errors().getErrorText(), "password will expire");

  ScriptedLogonContext topology;
  topology.connectReply = buildReply(ConnectReply{});
  topology.topologyResult = 7;
  ASSERT_EQ(PhysicalConnectionLogon::doConnection(topology, false, reconnect), ORVEX_NOT_OK);
  EXPECT_STREQ(topology.errors().getErrorText(),
               "Connect failed (connected to server that has volume id 0)");
  EXPECT_EQ(topology.dbsidAtTopology, "DB1X01");
  EXPECT_EQ(topology.evaluatedWithOptions, std::nullopt);

  ScriptedLogonContext bare;
  ConnectReply noOptions;
  noOptions.withOptions = false;
  bare.connectReply = buildReply(noOptions);
  ASSERT_EQ(PhysicalConnectionLogon::doConnection(bare, false, reconnect), ORVEX_OK);
  EXPECT_EQ(bare.evaluatedWithOptions, false);
}

// Memory running out while the anchor site type property or the DBSID is
// written fails the logon with the memory-allocation error; the DBSID keeps
// its value.
TEST(LogonDetails, MemoryShortageFailsTheLogon) {
  struct Case {
    const char* name;
    bool properties;  // else the DBSID's allocator fails
    std::vector<std::string> calls;
  };
  for (const Case& c :
       {Case{"properties", true, {"release"}},
        Case{"dbsid", false, {"authenticate", "getSQLError", "setFlags", "release"}}}) {
    SCOPED_TRACE(c.name);
    ScriptedLogonContext context;
    context.connectReply = buildReply(ConnectReply{});
    context.dbsidValue.set("OLD", EncodedString::NTS, ORVEX_StringEncodingType::CESU8);
    (c.properties ? context.propertiesAllocator : context.dbsidAllocator).fail_after(0);
    bool reconnect = false;
    EXPECT_EQ(PhysicalConnectionLogon::doConnection(context, false, reconnect), ORVEX_NOT_OK);
    EXPECT_EQ(context.calls, c.calls);
    EXPECT_EQ(context.errors().getErrorCount(), 1u);
    EXPECT_EQ(context.errors().getErrorCode(), -10760);
    EXPECT_EQ(ScriptedLogonContext::textOf(context.dbsidValue), "OLD");
    context.propertiesAllocator.stop_failing();
    context.dbsidAllocator.stop_failing();
  }
}

TEST(LogonDetails, ReplayContextAndFlagsFollowTheReconnectFlag) {
  for (const bool isReconnect : {false, true}) {
    SCOPED_TRACE(isReconnect);
    ScriptedLogonContext context;
    context.connectReply = buildReply(ConnectReply{});
    context.properties().setProperty("REPLAYCONTEXTINFO", "replay-42");
    bool reconnect = false;
    ASSERT_EQ(PhysicalConnectionLogon::doConnection(context, isReconnect, reconnect), ORVEX_OK);
    EXPECT_EQ(context.replayContext,
              isReconnect ? std::nullopt : std::optional<std::string>("replay-42"));
    EXPECT_EQ(context.flagsIsReconnect, isReconnect);
  }
}

TEST(LogonDetails, LogonNameAndGrantedCookieComeFromTheExchange) {
  ScriptedLogonContext context;
  context.connectReply = buildReply(ConnectReply{});
  context.logonName = "LOGONNAME";
  context.grantedCookie = kGrantedCookie;
  bool reconnect = false;
  ASSERT_EQ(PhysicalConnectionLogon::doConnection(context, false, reconnect), ORVEX_OK);
  EXPECT_EQ(ScriptedLogonContext::textOf(context.user), "LOGONNAME");
  EXPECT_EQ(context.cookieText(), kGrantedCookie);
}

// The budget restarts at the clock's time only for a per-node timeout
// without an overall one.
TEST(LogonBudget, RestartsOnlyForANodeTimeoutAlone) {
  struct Case {
    std::uint32_t connectTimeout;
    std::uint32_t nodeConnectTimeout;
    bool restarts;
  };
  for (const Case& c :
       {Case{0, 0, false}, Case{0, 5000, true}, Case{10000, 5000, false}, Case{10000, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.connectTimeout << "/" << c.nodeConnectTimeout);
    ScriptedLogonContext context;
    context.connectReply = buildReply(ConnectReply{});
    context.connectTimeoutMs = c.connectTimeout;
    context.nodeConnectTimeoutMs = c.nodeConnectTimeout;
    context.clockMs = 1700000000123;
    context.budgetStartMs = 17;
    context.budgetLengthMs = 99;
    bool reconnect = false;
    ASSERT_EQ(PhysicalConnectionLogon::doConnection(context, false, reconnect), ORVEX_OK);
    EXPECT_EQ(context.budgetRestarts, c.restarts ? 1u : 0u);
    EXPECT_EQ(context.budgetStartMs, c.restarts ? 1700000000123u : 17u);
    EXPECT_EQ(context.budgetLengthMs, c.restarts ? c.nodeConnectTimeout : 99u);
  }
}

TEST(LogonCookie, OfferedWithLength32OnlyWhenItsFirstByteIsSet) {
  std::string zeroFirst = kOldCookie;
  zeroFirst[0] = '\0';
  struct Case {
    std::string cookie;
    std::uint32_t length;
  };
  for (const Case& c : {Case{"", 0}, Case{kOldCookie, 32}, Case{zeroFirst, 0}}) {
    SCOPED_TRACE(c.length);
    ScriptedLogonContext context;
    context.connectReply = buildReply(ConnectReply{});
    std::memcpy(context.cookie, c.cookie.data(), c.cookie.size());
    bool reconnect = false;
    ASSERT_EQ(PhysicalConnectionLogon::doConnection(context, false, reconnect), ORVEX_OK);
    EXPECT_EQ(context.offeredCookieLength, c.length);
    EXPECT_EQ(context.offeredCookie, c.cookie.substr(0, c.length));
  }
}

TEST(LogonDbsid, DatabaseNameFollowedBySystemId) {
  struct Case {
    std::optional<std::string> databaseName;
    std::optional<std::string> systemId;
    std::string dbsid;  // from "OLD"
    std::vector<LogonTraceLine> trace;
  };
  const std::string umlaut = "D\xC3\xBC";  // the same bytes in UTF-8 and CESU-8
  const std::string missing = "databaseName or systemID not found in ConnectOptionsPart";
  for (const Case& c :
       {Case{"DB1", "X01", "DB1X01", {{TRACE_SHIFT_DEBUG, 15, "dbsid=DB1X01"}}},
        Case{umlaut, "X", umlaut + "X", {{TRACE_SHIFT_DEBUG, 15, "dbsid=" + umlaut + "X"}}},
        Case{"DB1", std::nullopt, "OLD", {{TRACE_SHIFT_DEBUG, 2, missing}}},
        Case{std::nullopt, "X01", "OLD", {{TRACE_SHIFT_DEBUG, 2, missing}}},
        Case{"", "X01", "OLD", {{TRACE_SHIFT_DEBUG, 2, missing}}}}) {
    SCOPED_TRACE(c.dbsid);
    ScriptedLogonContext context;
    context.traceLevels = 0xFFFFFFFF;
    ConnectReply spec;
    spec.databaseName = c.databaseName;
    spec.systemId = c.systemId;
    std::vector<std::uint8_t> bytes = buildReply(spec);
    ReplyPacket reply(bytes.data(), bytes.size());
    ASSERT_TRUE(reply.validate(bytes.size()));
    const P::ConnectOptionsPart options(
        reply.getFirstSegment(nullptr).findPart(P::partKindCode(P::PartKind::CONNECTOPTIONS)));
    EncodedString dbsid("OLD", ORVEX_StringEncodingType::Ascii, ScriptedLogonContext::heap());
    PhysicalConnectionLogon::setDBSIDFromConnectOptions(context, dbsid, options);
    EXPECT_EQ(ScriptedLogonContext::textOf(dbsid), c.dbsid);
    EXPECT_EQ(dbsid.encoding(),
              c.dbsid == "OLD" ? ORVEX_StringEncodingType::Ascii : ORVEX_StringEncodingType::CESU8);
    ASSERT_EQ(context.lines().size(), c.trace.size());
    for (std::size_t i = 0; i < c.trace.size(); ++i) {
      EXPECT_EQ(context.lines()[i].category, c.trace[i].category);
      EXPECT_EQ(context.lines()[i].level, c.trace[i].level);
      EXPECT_EQ(context.lines()[i].text, c.trace[i].text);
    }
  }
}

TEST(LogonAnchorSystemType, PropertyAndTraceName) {
  struct Case {
    std::int32_t siteType;
    const char* property;
    const char* name;
  };
  for (const Case& c :
       {Case{0, "0", "[NO SITE]"}, Case{1, "1", "PRIMARY"}, Case{2, "2", "SECONDARY"},
        Case{3, "3", "TERTIARY"}, Case{4, "4", "[UNKNOWN]"}, Case{-1, "-1", "[UNKNOWN]"}}) {
    SCOPED_TRACE(c.siteType);
    ScriptedLogonContext context;
    context.traceLevels = traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO);
    context.properties().setProperty("SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE", "9");
    context.siteType = c.siteType;
    PhysicalConnectionLogon::updateSystemReplicationAnchorSystemType(context);
    EXPECT_STREQ(context.properties().getProperty("SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE", nullptr),
                 c.property);
    ASSERT_EQ(context.lines().size(), 1u);
    EXPECT_EQ(context.lines()[0].text,
              std::string("SYSTEM REPLICATION ANCHOR SYSTEM TYPE: ") + c.name);
  }
}

// The lines of a logon with every category at DEBUG, and of the failure
// path; neither password nor cookie appears in any of them.
TEST(LogonTrace, LinesOfSuccessAndFailure) {
  struct Case {
    const char* name;
    void (*script)(ScriptedLogonContext&);
    std::vector<LogonTraceLine> lines;
  };
  const std::uint32_t D = TRACE_SHIFT_DISTRIBUTION;
  const std::uint32_t S = TRACE_SHIFT_SQL;
  const std::uint32_t G = TRACE_SHIFT_DEBUG;
  const std::vector<Case> cases = {
      {"success",
       [](ScriptedLogonContext&) {},
       {{D, 4, "SYSTEM REPLICATION ANCHOR SYSTEM TYPE: PRIMARY"},
        {S, 4, "USER                : 'LOGONNAME'"},
        {D, 4, "SESSION ID          : 1234567890123"},
        {G, 15, "dbsid=DB1X01"},
        {G, 15, "Connection DBSID: DB1X01"}}},
      {"rejected after a stale warning",
       [](ScriptedLogonContext& c) {
         testing::recordEntry(c.errors(), kStaleWarning);
         c.authenticateResult = 1;
         c.authenticateEntries = {kRejected};
       },
       {{D, 4, "SYSTEM REPLICATION ANCHOR SYSTEM TYPE: PRIMARY"},
        {S, 4, "USER                : 'APPUSER'"},
        {D, 2, "AUTHENTICATION FAILED 10 / authentication failed"}}},
      {"reply error",
       [](ScriptedLogonContext& c) {
         c.connectReply = buildReply(ConnectReply{{kServerWarning, kServerError}});
       },
       {{D, 4, "SYSTEM REPLICATION ANCHOR SYSTEM TYPE: PRIMARY"},
        {S, 4, "USER                : 'LOGONNAME'"},
        {D, 2, "AUTHENTICATION FAILED -708 / invalid connect"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLogonContext context;
    context.traceLevels = 0xFFFFFFFF;
    context.siteType = 1;
    context.setCookie(kOldCookie);
    context.grantedCookie = kGrantedCookie;
    context.logonName = "LOGONNAME";
    context.serverSessionId = 1234567890123;
    context.connectReply = buildReply(ConnectReply{});
    c.script(context);
    bool reconnect = false;
    PhysicalConnectionLogon::doConnection(context, false, reconnect);
    const auto& lines = context.lines();
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].category, c.lines[i].category) << i;
      EXPECT_EQ(lines[i].level, c.lines[i].level) << i;
      EXPECT_EQ(lines[i].text, c.lines[i].text);
      for (const std::string& secret :
           {ScriptedLogonContext::textOf(context.password), kOldCookie, kGrantedCookie}) {
        EXPECT_EQ(lines[i].text.find(secret), std::string::npos) << lines[i].text;
      }
    }
  }
}

}  // namespace
}  // namespace ORVEX
