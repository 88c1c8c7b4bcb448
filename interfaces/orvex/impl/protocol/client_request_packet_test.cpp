// ORVEX::RequestPacket: buffers lent and owned, the client segment with the
// parts a connection needs, growing the buffer, copying and the steps before
// sending. The connection is the double of testing/packet_connection_doubles.h.
#include "interfaces/orvex/impl/protocol/client_request_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/protocol/testing/packet_description.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::FakePacketConnection;
using testing::FakePhysicalConnection;

constexpr std::uint8_t EXECUTE = static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT);
constexpr std::uint8_t PREPARE = static_cast<std::uint8_t>(P::MessageType::PREPARE);
constexpr std::uint8_t BRISC = static_cast<std::uint8_t>(P::MessageType::BRISC_STREAM);

// A connection, a packet on a counting allocator with a buffer of `size`
// bytes, and an error object.
struct Request {
  explicit Request(std::uint64_t size = 4096) {
    EXPECT_EQ(connection.getRequestPacket(packet, error, size), 0);
  }
  ~Request() {
    packet.releaseBuffer();
    EXPECT_EQ(allocator.live_blocks(), 0);
  }
  RequestSegment addSegment(std::uint8_t type = EXECUTE, std::int32_t physicalId = 1,
                            std::int64_t timeout = 0, bool prepare = false) {
    return packet.addSegment(type, false, false, connection, physicalId, timeout, prepare);
  }
  std::string describe() const { return P::testing::describePacket(packet, true); }
  // The kinds of the parts of the first segment, in order.
  std::vector<int> kinds() const {
    std::vector<int> out;
    P::PartCursor parts(packet.getFirstSegment());
    while (parts.next()) out.push_back(parts.part().getPartKind());
    return out;
  }

  zqtc::testing::counting_allocator allocator;
  FakePacketConnection connection;
  RequestPacket packet{nullptr, allocator};
  Error error{zqtc::allocator::get_malloc_allocator()};
};

// ---- Buffers ----

TEST(ClientRequestPacketBuffer, CachedBufferIsLentAndGivenBack) {
  zqtc::testing::counting_allocator allocator;
  FakePacketConnection connection;
  connection.packetSize = 4096;
  connection.primeCachedBuffer();
  Error error(zqtc::allocator::get_malloc_allocator());
  {
    RequestPacket packet(nullptr, allocator);
    EXPECT_FALSE(packet.hasBufferLender());
    ASSERT_EQ(connection.getRequestPacket(packet, error, 0), 0);
    EXPECT_TRUE(packet.hasBufferLender());
    EXPECT_EQ(connection.cachedBuffer, nullptr);
    EXPECT_EQ(packet.getVarpartSize(), 4096u - 32);
    // A second packet gets a buffer of its own while the cache is lent.
    RequestPacket other(nullptr, allocator);
    ASSERT_EQ(connection.getRequestPacket(other, error, 0), 0);
    EXPECT_FALSE(other.hasBufferLender());
    EXPECT_EQ(allocator.live_blocks(), 1);
  }  // destructors give both back
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(connection.released, std::vector<std::uint64_t>{4096});
  EXPECT_NE(connection.cachedBuffer, nullptr);
}

TEST(ClientRequestPacketBuffer, ReleasedPacketHasNoBufferAndTakesANewOne) {
  Request r(512);
  r.packet.releaseBuffer();
  EXPECT_EQ(r.packet.getBuffer(), nullptr);
  EXPECT_EQ(r.packet.getByteOrder(), 1);
  EXPECT_FALSE(r.addSegment().isValid());
  ASSERT_EQ(r.connection.getRequestPacket(r.packet, r.error, 256), 0);
  EXPECT_EQ(r.packet.getVarpartSize(), 224u);
}

TEST(ClientRequestPacketBuffer, LengthAboveTheLimitIsRefusedWith211) {
  Request r(512);
  r.connection.packetSizeLimit = 1000;
  EXPECT_EQ(r.connection.getRequestPacket(r.packet, r.error, 1001), 1);
  EXPECT_EQ(r.packet.getBuffer(), nullptr);
  EXPECT_EQ(r.error.getErrorCode(), -10924);
}

// ---- The client segment ----

TEST(ClientRequestSegment, PlainConnectionAddsNothingButTheCommitAndScrollFlags) {
  Request r;
  RequestSegment s = r.packet.addSegment(EXECUTE, true, true, r.connection, 0, 0, false);
  ASSERT_TRUE(s.isValid());
  EXPECT_EQ(s.getNumberOfParts(), 0);
  EXPECT_EQ(s.getCommit(), 1);
  EXPECT_EQ(s.getCommandOptions(), P::CommandOptions::SCROLLABLE_CURSOR);
  EXPECT_TRUE(r.packet.isAutoCommit());
}

// A connection that needs every session part: session context, sequence
// info, queued drops, changed client info and the PROFILE part.
struct BusyRequest : Request {
  BusyRequest() : Request(4096) {
    connection.needsContext = true;
    connection.sessionContextSent = false;
    connection.anchorId = 1;
    connection.primaryId = 2;
    connection.ignoresUnknownParts = true;
    connection.queryTimeoutSupported = true;
    FakePhysicalConnection& anchor = connection.addPhysical(1);
    anchor.sessionId = 77;
    anchor.siteVolumeId = 3;
    anchor.host = "anchor.host";
    anchor.port = 30041;
    anchor.dropQueue = {10, 11};
    anchor.clientInfoChanged = true;
    FakePhysicalConnection& primary = connection.addPhysical(2);
    primary.siteVolumeId = 1;
    primary.host = "primary";
    primary.port = 30015;
    const std::uint8_t info[] = {1, 2, 3, 4, 5};
    connection.sequenceInfo.assign(info, sizeof info);
    connection.addClientInfo("APPLICATION", "app");
  }
  FakePhysicalConnection& anchor() {
    PacketPhysicalConnection* found = connection.findConnection(1).get();
    if (found == nullptr) std::abort();  // the constructor added it
    return static_cast<FakePhysicalConnection&>(*found);
  }
};

TEST(ClientRequestSegment, SessionPartsPrecedeTheCallersPartsInTheirOrder) {
  BusyRequest r;
  RequestSegment s = r.addSegment(PREPARE, 1, 30, true);
  ASSERT_TRUE(s.isValid());
  EXPECT_EQ(r.kinds(), (std::vector<int>{34, 39, 75, 57, 38}));
  const std::string text = r.describe();
  // SESSION CONTEXT: primary, then anchor.
  EXPECT_NE(text.find("option 1 3 1\noption 2 29 7072696D617279\noption 3 3 30015\n"
                      "option 4 3 3\noption 5 29 616E63686F722E686F7374\noption 6 3 30041\n"),
            std::string::npos)
      << text;
  // STATEMENT CONTEXT of a PREPARE with the prepare flag and a timeout.
  EXPECT_NE(text.find("part kind=39 attributes=0 arguments=3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("option 1 33 0102030405\noption 4 1 2\noption 5 4 30\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("id 10\nid 11\n"), std::string::npos);
  EXPECT_NE(text.find("part kind=38 attributes=0 arguments=2\n"), std::string::npos);
  EXPECT_NE(text.find("option 0 4 -1\noption 1 4 -1\n"), std::string::npos);
  EXPECT_EQ(text.find("fault"), std::string::npos) << text;
  // What was sent is marked as sent.
  EXPECT_TRUE(r.connection.sessionContextSent);
  EXPECT_FALSE(r.anchor().sessionContextPending);
  EXPECT_TRUE(r.anchor().dropQueue.empty());
  EXPECT_FALSE(r.anchor().clientInfoChanged);
  EXPECT_EQ(r.packet.getStatementContextSetCount(), 1u);

  // The next segment needs none of it again but the sequence info and the
  // PROFILE part.
  RequestSegment next = r.addSegment(EXECUTE, 1);
  ASSERT_TRUE(next.isValid());
  EXPECT_EQ(next.getNumberOfParts(), 2);
}

TEST(ClientRequestSegment, StatementContextOptionsFollowTypeFlagAndTimeout) {
  struct Case {
    std::uint8_t type;
    bool prepare;
    std::int64_t timeout;
    const char* options;  // the part's header line and its options
  };
  const Case cases[] = {
      {PREPARE, true, 0, "arguments=2\ndata 01210100AB040102\noption 1 33 AB\noption 4 1 2\n"},
      {PREPARE, false, 0, "arguments=1\ndata 01210100AB\noption 1 33 AB\n"},
      {EXECUTE, false, 0, "arguments=1\ndata 01210100AB\noption 1 33 AB\n"},
      {EXECUTE, true, 5,
       "arguments=2\ndata 01210100AB05040500000000000000\noption 1 33 AB\noption 5 4 5\n"},
  };
  for (const Case& c : cases) {
    Request r;
    const std::uint8_t info = 0xAB;
    r.connection.sequenceInfo.assign(&info, 1);
    ASSERT_TRUE(r.addSegment(c.type, 0, c.timeout, c.prepare).isValid());
    EXPECT_NE(r.describe().find(std::string("part kind=39 attributes=0 ") + c.options),
              std::string::npos)
        << r.describe();
    // The request holds the connection's sequence info as it stands now.
    EXPECT_EQ(r.packet.getStatementContextSetCount(), r.connection.sequenceInfo.getSetCount());
  }
  Request brisc;
  const std::uint8_t info = 0xAB;
  brisc.connection.sequenceInfo.assign(&info, 1);
  ASSERT_TRUE(brisc.addSegment(BRISC, 0).isValid());
  EXPECT_EQ(brisc.kinds(), std::vector<int>{});
}

// The start of a segment (its header and a STATEMENT CONTEXT) as the steps
// of a request view leave it, built on `bytes`, a copy of the packet
// before addSegment: the reference that addSegment's start, written in one
// go where it can be, must match byte for byte.
void startByTheSteps(std::vector<std::uint8_t>& bytes, std::uint8_t type, bool commit,
                     bool scrollable, const StatementSequenceInfo& info, std::int64_t timeout,
                     bool prepare) {
  P::RequestPacket view(bytes.data(), bytes.size());
  RequestSegment s = view.addSegment(type);
  if (!s.isValid()) return;
  s.setCommit(commit ? 1 : 0);
  if (type != BRISC && info.hasInfo()) {
    using E = P::StatementContextEnum;
    P::StatementContextPart context(s.addPart(P::partKindCode(P::PartKind::STATEMENT_CONTEXT)));
    if (context.isValid()) {
      bool complete = true;
      const auto counted = [&](std::int32_t status) {
        if (complete && status == P::PartStatus::OK) context.incrementArgumentCount();
        complete = complete && status == P::PartStatus::OK;
      };
      counted(context.addBStringOption(E::StatementSequenceInfo, info.data(), info.length()));
      if (complete && prepare && type == PREPARE) counted(context.addTinyIntOption(E::Flags, 2));
      if (complete && timeout > 0) counted(context.addBigIntOption(E::QueryTimeout, timeout));
      if (!complete) {
        context.setArgumentCount(0);
        context.setBufferLength(0);
      }
      s.closePart(context);
    }
  }
  if (scrollable) s.setCommandOptions(P::CommandOptions::SCROLLABLE_CURSOR);
}

TEST(ClientRequestSegment, StartComesOutAsItsStepsLeaveIt) {
  struct Case {
    const char* name;
    std::uint8_t type;
    bool commit;
    bool scrollable;
    std::uint32_t infoLength;  // 0: no sequence info
    std::int64_t timeout;
    bool prepare;
    std::int64_t room;  // varpart bytes beyond segment header, part header and padded info
    bool segmentBefore;
    bool sessionContextNeeded;  // needed, but sent and no longer pending
  };
  const Case cases[] = {
      {"execute", EXECUTE, false, false, 5, 0, false, 4000, false, false},
      {"commit and scroll flags", EXECUTE, true, true, 12, 0, false, 4000, false, false},
      {"info a multiple of 8 with its head", EXECUTE, false, false, 4, 0, false, 4000, false,
       false},
      {"long info", EXECUTE, false, false, 1000, 0, false, 4000, false, false},
      {"prepare without its flag", PREPARE, false, false, 3, 0, false, 4000, false, false},
      {"prepare with its flag", PREPARE, false, false, 3, 0, true, 4000, false, false},
      {"query timeout", EXECUTE, false, false, 3, 30, false, 4000, false, false},
      {"no sequence info", EXECUTE, true, false, 0, 0, false, 4000, false, false},
      {"bulk stream", BRISC, false, false, 3, 0, false, 4000, false, false},
      {"exact room", EXECUTE, false, false, 9, 0, false, 0, false, false},
      {"exact room, an odd varpart size", EXECUTE, false, false, 9, 0, false, 5, false, false},
      {"room 8 bytes short", EXECUTE, false, false, 9, 0, false, -8, false, false},
      {"room for the segment header alone", EXECUTE, false, false, 9, 0, false, -32, false, false},
      {"no room for a segment", EXECUTE, false, false, 9, 0, false, -40, false, false},
      {"second segment of the packet", EXECUTE, false, false, 7, 0, false, 4000, true, false},
      {"second segment, exact room", EXECUTE, true, false, 7, 0, false, 0, true, false},
      {"session context sent", EXECUTE, false, false, 6, 0, false, 4000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t start = 24 + 16 + P::padded(4 + std::uint64_t{c.infoLength});
    const std::uint64_t before = c.segmentBefore ? 24 : 0;
    Request r(static_cast<std::uint64_t>(32 + static_cast<std::int64_t>(before + start) + c.room));
    if (c.segmentBefore) {
      ASSERT_TRUE(r.addSegment(EXECUTE, 0).isValid());
      ASSERT_EQ(r.packet.getVarpartLength(), 24u);
    }
    if (c.sessionContextNeeded) {
      r.connection.needsContext = true;
      r.connection.sessionContextSent = true;
      r.connection.addPhysical(1).sessionContextPending = false;
    }
    // Bytes not yet written hold no zeros: padding left out shows.
    std::fill(r.packet.getBuffer() + 32 + r.packet.getVarpartLength(),
              r.packet.getBuffer() + r.packet.getSize(), std::uint8_t{0xAA});
    std::vector<std::uint8_t> info(c.infoLength);
    for (std::size_t i = 0; i < info.size(); ++i) info[i] = static_cast<std::uint8_t>(0xA0 + i);
    if (!info.empty()) r.connection.sequenceInfo.assign(info.data(), info.size());
    std::vector<std::uint8_t> expected(r.packet.getBuffer(),
                                       r.packet.getBuffer() + r.packet.getSize());
    startByTheSteps(expected, c.type, c.commit, c.scrollable, r.connection.sequenceInfo, c.timeout,
                    c.prepare);
    const std::uint32_t countBefore = r.packet.getStatementContextSetCount();
    RequestSegment s = r.packet.addSegment(c.type, c.commit, c.scrollable, r.connection,
                                           c.sessionContextNeeded ? 1 : 0, c.timeout, c.prepare);
    EXPECT_EQ(s.isValid(), c.room >= -32);
    const std::vector<std::uint8_t> got(r.packet.getBuffer(),
                                        r.packet.getBuffer() + r.packet.getSize());
    ASSERT_EQ(got.size(), expected.size());
    const auto differs = std::mismatch(got.begin(), got.end(), expected.begin()).first;
    // The offset of the first byte that differs (the buffer size: none).
    EXPECT_EQ(differs - got.begin(), static_cast<std::ptrdiff_t>(got.size())) << r.describe();
    EXPECT_EQ(r.describe().find("fault"), std::string::npos) << r.describe();
    // The count of the info written, and only of one written whole.
    const bool written = s.isValid() && c.infoLength != 0 && c.type != BRISC && c.room >= 0;
    EXPECT_EQ(r.packet.getStatementContextSetCount(),
              written ? r.connection.sequenceInfo.getSetCount() : countBefore);
  }
}

TEST(ClientRequestSegment, StatementContextThatDoesNotFitStandsEmpty) {
  Request r(32 + 24 + 16 + 16);  // room for the part and 16 data bytes
  std::vector<std::uint8_t> info(20, 7);
  r.connection.sequenceInfo.assign(info.data(), 20);
  RequestSegment s = r.addSegment(EXECUTE, 0);
  ASSERT_TRUE(s.isValid());
  EXPECT_EQ(r.packet.addStatementContext(s, r.connection, 0, false),
            P::PartStatus::SEGMENT_PART_FAILED);
  EXPECT_EQ(r.packet.getStatementContextSetCount(), 0u);
  EXPECT_NE(r.describe().find("part kind=39 attributes=0 arguments=0\ndata \n"), std::string::npos)
      << r.describe();
}

TEST(ClientRequestSegment, MissingPhysicalConnectionsStopTheSessionParts) {
  {
    BusyRequest r;  // the target connection itself is unknown
    RequestSegment s = r.addSegment(EXECUTE, 9);
    ASSERT_TRUE(s.isValid());
    EXPECT_EQ(s.getNumberOfParts(), 0);
  }
  {
    BusyRequest r;  // the primary is gone
    r.connection.physicals.erase(2);
    RequestSegment s = r.addSegment(EXECUTE, 1);
    ASSERT_TRUE(s.isValid());
    EXPECT_EQ(s.getNumberOfParts(), 0);
    EXPECT_FALSE(r.connection.sessionContextSent);
  }
  {
    BusyRequest r;  // no primary id: no SESSION CONTEXT, the rest follows
    r.connection.primaryId = 0;
    ASSERT_TRUE(r.addSegment(EXECUTE, 1).isValid());
    EXPECT_EQ(r.kinds(), (std::vector<int>{39, 75, 57, 38}));
  }
}

TEST(ClientRequestSegment, TracesTheSessionContextDecisions) {
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  context.runtime = &runtime;
  runtime.setLevelWord(0xFF);  // method calls and DEBUG at level 15
  BusyRequest r;
  RequestPacket packet(&runtime, r.allocator);
  ASSERT_EQ(r.connection.getRequestPacket(packet, r.error, 4096), 0);
  ASSERT_TRUE(packet.addSegment(EXECUTE, false, false, r.connection, 1, 7, false).isValid());
  const std::string text = context.text();
  EXPECT_NE(text.find(">RequestPacket::addSegment\n"
                      "SENDING CURRENT SESSION CONTEXT TO SESSION WITH ID 77\n"
                      "  ANCHOR  CONN IS: 3 SESSION ID: 77\n"
                      "  PRIMARY CONN IS: 1 SESSION ID: 0\n"
                      "SESSION CONTEXT BEING SENT TO SERVER IN THE FIRST REQUEST PACKET AFTER "
                      "ANCHOR CONNECT\n"
                      "QUERY TIMEOUT: 7\n"),
            std::string::npos)
      << text;
}

TEST(ClientRequestSegment, DropIdsThatDoNotFitStayQueued) {
  Request r(32 + 24 + 16 + 40);  // room for five ids
  FakePhysicalConnection& physical = r.connection.addPhysical(1);
  physical.dropQueue = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  RequestSegment s = r.addSegment(EXECUTE, 1);
  ASSERT_TRUE(s.isValid());
  EXPECT_EQ(physical.dropQueue.size(), 10u);
  EXPECT_EQ(physical.dropQueue.front(), 6);
  EXPECT_NE(r.describe().find("arguments=5\ndata 0100000000000000"), std::string::npos)
      << r.describe();
}

TEST(ClientRequestSegment, LargeClientInfoGivesUpTheSegment) {
  {
    Request r(32 + 24 + 16 + 1024);  // the part fits, 2,000 free bytes do not remain
    FakePhysicalConnection& physical = r.connection.addPhysical(1);
    physical.clientInfoChanged = true;
    physical.dropQueue = {4};
    physical.variables.changes["SCHEMA"] = std::nullopt;
    r.connection.addClientInfo("APPLICATION", "app");
    EXPECT_FALSE(r.addSegment(EXECUTE, 1).isValid());
    EXPECT_EQ(r.packet.getNumberOfSegments(), 1);  // stays counted
    // Nothing the given-up segment held is lost for the rebuilt request.
    EXPECT_TRUE(physical.clientInfoChanged);
    EXPECT_EQ(physical.variables.changes.size(), 1u);
    EXPECT_EQ(physical.dropQueue.size(), 1u);
  }
  {
    Request r(32 + 24 + 16 + 64);  // the client info itself does not fit
    FakePhysicalConnection& physical = r.connection.addPhysical(1);
    physical.clientInfoChanged = true;
    physical.variables.changes["SCHEMA"] = std::string(100, 'x');
    r.connection.addClientInfo("APPLICATION", "app");
    EXPECT_FALSE(r.addSegment(EXECUTE, 1).isValid());
    EXPECT_TRUE(physical.clientInfoChanged);
    EXPECT_EQ(physical.variables.changes.size(), 1u);
  }
}

// The PROFILE part is left out when its options do not fit, instead of
// being sent with two announced times that are not there.
TEST(ClientRequestSegment, ProfileThatDoesNotFitIsLeftOut) {
  for (std::uint64_t room : {16u, 24u, 32u}) {
    Request r(32 + 24 + 16 + room);
    r.connection.ignoresUnknownParts = true;
    RequestSegment s = r.addSegment(EXECUTE, 0);
    ASSERT_TRUE(s.isValid());
    if (room < 24) {  // two options take 20 bytes
      EXPECT_EQ(s.getNumberOfParts(), 0) << room;
      EXPECT_EQ(r.packet.getVarpartLength(), 24u);
    } else {
      EXPECT_EQ(r.kinds(), std::vector<int>{38}) << room;
      EXPECT_NE(r.describe().find("arguments=2\n"), std::string::npos);
    }
    EXPECT_EQ(r.describe().find("fault"), std::string::npos) << r.describe();
  }
}

// The SESSION CONTEXT part is left out when its six options do not fit:
// the segment stands without it, and the marks stay, so that a later
// request sends it. (No CLIENT INFO is pending here: one that does not fit
// would give the segment up, and then no mark is touched anyway.)
TEST(ClientRequestSegment, SessionContextThatDoesNotFitIsLeftOutAndStaysPending) {
  BusyRequest r;
  r.anchor().clientInfoChanged = false;
  RequestPacket small(nullptr, r.allocator);
  ASSERT_EQ(r.connection.getRequestPacket(small, r.error, 32 + 24 + 16 + 40), 0);
  RequestSegment s = small.addSegment(EXECUTE, false, false, r.connection, 1, 0, false);
  ASSERT_TRUE(s.isValid());
  EXPECT_EQ(small.getNumberOfSegments(), 1);
  P::PartCursor parts(small.getFirstSegment());
  while (parts.next()) {
    EXPECT_NE(parts.part().getPartKind(), 34);
    EXPECT_LE(parts.part().getArgumentCount(), 6);
  }
  EXPECT_FALSE(r.connection.sessionContextSent);
  EXPECT_TRUE(r.anchor().sessionContextPending);
  // The parts that were sent are marked: the one id that fitted left the queue.
  ASSERT_EQ(r.anchor().dropQueue.size(), 1u);
  EXPECT_EQ(r.anchor().dropQueue[0], 11);
  EXPECT_EQ(P::testing::describePacket(small, true).find("fault"), std::string::npos);
}

// ---- Growing ----

TEST(ClientRequestPacketGrowth, GrowsByTheNeedRoundedAndMovesHandles) {
  Request r(1048576);
  RequestSegment s = r.addSegment(EXECUTE, 0);
  P::Part command = s.addPart(static_cast<std::uint8_t>(P::PartKind::COMMAND));
  command.addArgument("select", 6);
  s.closePart(command);
  P::Part open = s.addPart(static_cast<std::uint8_t>(P::PartKind::PARAMETERS));
  open.addData("abc", 3);
  const std::int32_t oldSize = open.getBufferSize();
  const std::uint8_t* oldBuffer = r.packet.getBuffer();
  std::uint8_t* position = open.getData() + 3;
  const std::ptrdiff_t offset = position - oldBuffer;

  ASSERT_EQ(r.packet.resizePacket(s, &position, 100, r.connection, r.error), 0);
  EXPECT_EQ(r.packet.getSize(), 1048680u);
  EXPECT_EQ(r.packet.getVarpartSize(), 1048680u - 32);
  EXPECT_EQ(position - r.packet.getBuffer(), offset);
  EXPECT_EQ(s.getPacket().getBuffer(), r.packet.getBuffer());
  EXPECT_EQ(s.getSegmentNumber(), 1);
  P::PartCursor parts(s);
  ASSERT_TRUE(parts.next());
  EXPECT_EQ(parts.part().getBufferSize(), static_cast<std::int32_t>(1048576 - 32 - 24 - 16) + 104);
  // The open part, found again through the position holder.
  P::Part reopened(position - 3 - 16, r.packet.getBuffer() + r.packet.getSize());
  EXPECT_EQ(reopened.getPartKind(), static_cast<std::uint8_t>(P::PartKind::PARAMETERS));
  EXPECT_EQ(reopened.getBufferLength(), 3);
  EXPECT_EQ(reopened.getBufferSize(), oldSize + 104);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reopened.getData()), 3), "abc");
  s.closePart(reopened);

  // Growing by 0 keeps the size and still reallocates.
  const std::uint8_t* before = r.packet.getBuffer();
  ASSERT_EQ(r.packet.resizePacket(s, nullptr, 0, r.connection, r.error), 0);
  EXPECT_EQ(r.packet.getSize(), 1048680u);
  EXPECT_NE(r.packet.getBuffer(), before);
  EXPECT_EQ(r.describe().find("fault"), std::string::npos);
}

// Growth raises every part's buffer size at most to the largest multiple of
// 8 a part header announces, as a part that is added gets it.
TEST(ClientRequestPacketGrowth, BufferSizesStopAtTheLargestPartSize) {
  Request r(4096);
  RequestSegment s = r.addSegment(EXECUTE, 0);
  P::Part open = s.addPart(static_cast<std::uint8_t>(P::PartKind::COMMAND));
  ASSERT_TRUE(open.isValid());
  std::uint8_t* position = open.getData();
  P::storeInt32(position - P::PartHeader::SIZE + P::PartHeader::BUFFER_SIZE, 0x7FFFFFF0);
  ASSERT_EQ(r.packet.resizePacket(s, &position, 64, r.connection, r.error), 0);
  const P::Part grown(position - P::PartHeader::SIZE, r.packet.getBuffer() + r.packet.getSize());
  EXPECT_EQ(static_cast<std::uint64_t>(grown.getBufferSize()), P::PartHeader::MAX_BUFFER_SIZE);
  EXPECT_EQ(P::PartHeader::MAX_BUFFER_SIZE, 0x7FFFFFF8u);
}

TEST(ClientRequestPacketGrowth, LentBufferGoesBackToTheConnection) {
  zqtc::testing::counting_allocator allocator;
  FakePacketConnection connection;
  connection.packetSize = 1024;
  connection.primeCachedBuffer();
  Error error(zqtc::allocator::get_malloc_allocator());
  RequestPacket packet(nullptr, allocator);
  ASSERT_EQ(connection.getRequestPacket(packet, error, 0), 0);
  RequestSegment s = packet.addSegment(EXECUTE, false, false, connection, 0, 0, false);
  ASSERT_EQ(packet.resizePacket(s, nullptr, 8, connection, error), 0);
  EXPECT_FALSE(packet.hasBufferLender());
  EXPECT_EQ(connection.released, std::vector<std::uint64_t>{1024});
  packet.releaseBuffer();
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(ClientRequestPacketGrowth, PacketSizeLimitRefusesWith211AndChangesNothing) {
  Request r(1048576);
  r.connection.packetSizeLimit = 1048576;
  RequestSegment s = r.addSegment(EXECUTE, 0);
  const std::uint8_t* before = r.packet.getBuffer();
  EXPECT_EQ(r.packet.resizePacket(s, nullptr, 1, r.connection, r.error), 1);
  EXPECT_EQ(r.error.getErrorCode(), -10924);
  EXPECT_EQ(r.packet.getBuffer(), before);
  EXPECT_EQ(r.packet.getSize(), 1048576u);
}

// A need that wraps a 32-bit sum to a small size must still be refused.
TEST(ClientRequestPacketGrowth, NeedThatWouldWrapThirtyTwoBitsIsRefused) {
  Request r(4096);
  RequestSegment s = r.addSegment(EXECUTE, 0);
  const std::uint64_t wraps = 0x100000000ull - 4096 + 64;  // 32-bit sum: 64
  EXPECT_EQ(r.packet.resizePacket(s, nullptr, wraps, r.connection, r.error), 1);
  EXPECT_EQ(r.error.getErrorCode(), -10924);
  EXPECT_EQ(r.packet.getSize(), 4096u);
  EXPECT_EQ(r.packet.resizePacket(s, nullptr, ~std::uint64_t{0}, r.connection, r.error), 1);
  EXPECT_EQ(r.packet.getSize(), 4096u);
}

TEST(ClientRequestPacketGrowth, NoMemoryLosesTheBufferAndCountsTheFailure) {
  Request r(4096);
  RequestSegment s = r.addSegment(EXECUTE, 0);
  r.allocator.fail_after(0);
  EXPECT_EQ(r.packet.resizePacket(s, nullptr, 64, r.connection, r.error), 1);
  r.allocator.stop_failing();
  EXPECT_EQ(r.packet.getBuffer(), nullptr);
  EXPECT_FALSE(s.isValid());
  EXPECT_EQ(r.error.getErrorCode(), -10760);

  // A lent buffer lost this way goes back to its lender, with its size.
  r.connection.packetSize = 4096;
  r.connection.primeCachedBuffer();
  ASSERT_EQ(r.connection.getRequestPacket(r.packet, r.error, 0), 0);
  ASSERT_TRUE(r.packet.hasBufferLender());
  s = r.addSegment(EXECUTE, 0);
  r.allocator.fail_after(0);
  EXPECT_EQ(r.packet.resizePacket(s, nullptr, 64, r.connection, r.error), 1);
  r.allocator.stop_failing();
  EXPECT_EQ(r.packet.getBuffer(), nullptr);
  EXPECT_FALSE(r.packet.hasBufferLender());
  EXPECT_EQ(r.connection.released, std::vector<std::uint64_t>{4096});
  EXPECT_NE(r.connection.cachedBuffer, nullptr);
}

// ---- Copies and sending ----

TEST(ClientRequestPacket, CopyIntoCopiesTheUsedBytesOnly) {
  Request r(1024);
  RequestSegment s = r.addSegment(EXECUTE, 0);
  s.addFetchSizePart(5);
  Request target(2048);
  ASSERT_TRUE(r.packet.copyInto(target.packet));
  EXPECT_EQ(target.describe(), r.describe());
  EXPECT_EQ(target.packet.getVarpartSize(), 1024u - 32);  // the header came along
  Request tiny(32 + 8);
  EXPECT_FALSE(r.packet.copyInto(tiny.packet));
  EXPECT_TRUE(r.packet.copyInto(r.packet));
  // A packet without buffer holds no request: the target keeps its bytes,
  // and says so.
  Request empty;
  empty.packet.releaseBuffer();
  EXPECT_FALSE(empty.packet.copyInto(target.packet));
  EXPECT_FALSE(empty.packet.copyInto(empty.packet));
  EXPECT_EQ(target.describe(), r.describe());
}

TEST(ClientRequestPacket, PrepareForSendingStampsTimesAndTracesOnce) {
  Request r;
  r.connection.ignoresUnknownParts = true;
  FakePhysicalConnection& physical = r.connection.addPhysical(1);
  physical.sessionId = 5;
  physical.sessionContextPending = false;
  physical.packetCounter = 41;
  physical.profileTimes[0] = 1000;
  physical.profileTimes[1] = 2000;
  ASSERT_TRUE(r.addSegment(EXECUTE, 1).isValid());
  r.packet.prepareForSending(r.connection, physical);
  EXPECT_EQ(physical.packetCounter, 42);
  ASSERT_EQ(r.connection.traced.size(), 1u);
  const std::string traced = P::testing::describePacket(
      P::Packet(r.connection.traced[0].data(), r.connection.traced[0].size()), true);
  EXPECT_EQ(traced,
            "packet session=5 count=41 segments=1\n"
            "segment kind=1 type=2 commit=0 options=0 parts=1\n"
            "part kind=38 attributes=0 arguments=2\n"
            "data 0004E8030000000000000104D007000000000000\n"
            "option 0 4 1000\n"
            "option 1 4 2000\n");
}

// The times go into the PROFILE part of a request built here or copied
// from one that holds it (copyInto), and a request without one leaves
// prepareForSending with the same parts, byte for byte.
TEST(ClientRequestPacket, PrepareForSendingStampsTheProfileOfABuiltOrCopiedRequest) {
  struct Case {
    const char* name;
    bool profile;  // the connection's server ignores unknown parts
    bool copied;   // the request sent is a copy of the one built
  };
  const Case cases[] = {{"built with PROFILE", true, false},
                        {"copied with PROFILE", true, true},
                        {"built without PROFILE", false, false},
                        {"copied without PROFILE", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request built;
    built.connection.ignoresUnknownParts = c.profile;
    ASSERT_TRUE(built.addSegment(EXECUTE, 0).isValid());
    Request copy;
    copy.connection.ignoresUnknownParts = c.profile;
    if (c.copied) {
      ASSERT_TRUE(built.packet.copyInto(copy.packet));
    }
    Request& sent = c.copied ? copy : built;
    FakePhysicalConnection& physical = sent.connection.addPhysical(1);
    physical.profileTimes[0] = 1000;
    physical.profileTimes[1] = 2000;
    const std::string before = sent.describe();
    sent.packet.prepareForSending(sent.connection, physical);
    const std::string after = sent.describe();
    if (c.profile) {
      EXPECT_EQ(sent.kinds(), std::vector<int>{38});
      EXPECT_NE(before.find("option 0 4 -1\n"), std::string::npos) << before;
      EXPECT_NE(after.find("option 0 4 1000\noption 1 4 2000\n"), std::string::npos) << after;
    } else {
      EXPECT_EQ(sent.kinds(), std::vector<int>{});
      // Only the header's session id and packet count change.
      EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n')));
    }
  }
}

}  // namespace
}  // namespace ORVEX
