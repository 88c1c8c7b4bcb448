// The statement context written into requests before they are sent and
// read from the STATEMENT CONTEXT part of replies.
#include "interfaces/orvex/impl/physicalconnection/statement_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/testing/physical_connection_owner_double.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

constexpr std::uint8_t kExecuteMessage = 2;

const std::uint8_t* textBytes(const char* text) {
  return reinterpret_cast<const std::uint8_t*>(text);
}

// What a request's STATEMENT CONTEXT part holds: "-" without the part,
// else the argument count, ":" and option 1's bytes ("" without option 1).
std::string contextOf(const RequestPacket& request) {
  const P::Segment segment = request.getFirstSegment();
  for (P::Part part = segment.getFirstPart(); part.isValid(); part = segment.getNextPart(part)) {
    if (part.getPartKind() != 39) continue;
    P::StatementContextPart context(part);
    std::int16_t n = 0;
    const std::uint8_t* bytes = context.findOptionId(1) == 0 ? context.getString(n) : nullptr;
    return std::to_string(context.getArgumentCount()) + ":" +
           (bytes == nullptr
                ? ""
                : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)));
  }
  return "-";
}

TEST(StatementContextTest, ARequestBuiltEarlierGoesOutWithTheConnectionsSequenceInfo) {
  struct Case {
    const char* name;
    const char* built;  // the connection's info when the request was built ("": none)
    const char* now;    // its info before sending ("": cleared)
    std::size_t bufferSize;
    ORVEX_Retcode result;
    std::string context;  // contextOf afterwards
    bool stampFollows;    // the stamp is the connection's count afterwards
    std::int32_t errorCode;
  };
  const Case cases[] = {
      {"same length: overwritten in place", "ABCDE", "VWXYZ", 4096, ORVEX_OK, "1:VWXYZ", false, 0},
      {"cleared: option removed", "ABCDE", "", 4096, ORVEX_OK, "0:", false, 0},
      {"other length: refused", "ABCDE", "ABC", 4096, ORVEX_NOT_OK, "1:ABCDE", false, -10999},
      {"no part: added", "", "ABCDE", 4096, ORVEX_OK, "1:ABCDE", true, 0},
      {"no part, no room: grown and added", "", "ABCDE", 200, ORVEX_OK, "1:ABCDE", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePacketConnection connection;
    connection.packetSize = c.bufferSize;
    zqtc::allocator& a = zqtc::allocator::get_malloc_allocator();
    Error error(a);
    RequestPacket request(nullptr, a);
    ASSERT_EQ(connection.getRequestPacket(request, error, c.bufferSize), 0);
    RequestSegment segment =
        request.Communication::Protocol::RequestPacket::addSegment(kExecuteMessage);
    if (*c.built != '\0') {
      ASSERT_TRUE(connection.sequenceInfo.assign(textBytes(c.built),
                                                 static_cast<std::uint32_t>(std::strlen(c.built))));
      ASSERT_EQ(request.addStatementContext(segment, connection, 0, false), 0);
    }
    const std::uint32_t stamped = request.getStatementContextSetCount();
    // The next reply's sequence info, or one more change and a clear.
    if (*c.now != '\0') {
      ASSERT_TRUE(connection.sequenceInfo.assign(textBytes(c.now),
                                                 static_cast<std::uint32_t>(std::strlen(c.now))));
    } else {
      ASSERT_TRUE(connection.sequenceInfo.assign(textBytes("X"), 1));
      ASSERT_TRUE(connection.sequenceInfo.assign(nullptr, 0));
    }
    ASSERT_NE(stamped, connection.sequenceInfo.getSetCount());
    EXPECT_EQ(updateStatementContextInRequest(request, connection, error), c.result);
    EXPECT_EQ(contextOf(request), c.context);
    EXPECT_EQ(request.getStatementContextSetCount(),
              c.stampFollows ? connection.sequenceInfo.getSetCount() : stamped);
    EXPECT_EQ(error.getErrorCode(), c.errorCode);
    if (c.bufferSize < 512) {
      EXPECT_EQ(request.getSize(), c.bufferSize + 512);
    }
  }
}

TEST(StatementContextTest, ACurrentRequestIsSentUntouched) {
  testing::FakePacketConnection connection;
  zqtc::allocator& a = zqtc::allocator::get_malloc_allocator();
  Error error(a);
  RequestPacket request(nullptr, a);
  ASSERT_EQ(connection.getRequestPacket(request, error, 4096), 0);
  RequestSegment segment =
      request.Communication::Protocol::RequestPacket::addSegment(kExecuteMessage);
  ASSERT_TRUE(connection.sequenceInfo.assign(textBytes("ABCDE"), 5));
  ASSERT_EQ(request.addStatementContext(segment, connection, 0, false), 0);
  // Other bytes in the part: the stamp says current, so they stay.
  std::uint8_t* at = std::search(request.getBuffer(), request.getBuffer() + 4096,
                                 textBytes("ABCDE"), textBytes("ABCDE") + 5);
  std::memcpy(at, "QQQQQ", 5);
  EXPECT_EQ(updateStatementContextInRequest(request, connection, error), ORVEX_OK);
  EXPECT_EQ(contextOf(request), "1:QQQQQ");
}

// A reply's STATEMENT CONTEXT part with the given options.
struct ReplyContext {
  std::int64_t processingTime = -1;  // -1: no option 2
  const char* schema = nullptr;      // option 3
  std::int32_t waitTimeout = -1;     // -1: no option 6
  std::int32_t flags = -1;           // -1: no option 4
};

P::testing::PartBuffer replyPart(const ReplyContext& r) {
  P::testing::PartBuffer buffer(256);
  P::StatementContextPart part(buffer.part());
  const auto counted = [&part](std::int32_t status) {
    ASSERT_EQ(status, 0);
    part.incrementArgumentCount();
  };
  if (r.processingTime >= 0) counted(part.addBigIntOption(std::uint8_t{2}, r.processingTime));
  if (r.schema != nullptr) {
    counted(part.addStringOption(std::uint8_t{3}, r.schema,
                                 static_cast<std::uint32_t>(std::strlen(r.schema))));
  }
  if (r.flags >= 0)
    counted(part.addTinyIntOption(std::uint8_t{4}, static_cast<std::uint8_t>(r.flags)));
  if (r.waitTimeout >= 0) counted(part.addIntOption(std::uint8_t{6}, r.waitTimeout));
  return buffer;
}

// A physical connection with its owner, the packet connection it answers
// on, an error and the reply state, as a statement context of a reply is
// read against them.
struct ContextReading {
  ContextReading(ClientRuntime& runtime, bool hintRouted)
      : owner(&runtime),
        physical(1, runtime, owner, LocationHandle(), hintRouted),
        error(runtime.getAllocator()) {}
  testing::PhysicalConnectionOwnerDouble owner;
  PhysicalConnection physical;
  testing::FakePacketConnection connection;
  Error error;
  ReplyContextState state;
};

TEST(StatementContextTest, AReplyHandsOverProcessingTimeSchemaWaitTimeoutAndRefusesFallback) {
  struct Case {
    const char* name;
    ReplyContext reply;
    bool propertySet;  // CLIENTRECONNECTWAITTIMEOUT was given
    bool hintRouted;
    std::int32_t executionFlags;
    ORVEX_Retcode result;
    std::int32_t errorCode;
    std::int64_t processing;  // the physical connection's total afterwards
    bool schemaChanged;
    std::int32_t initialWait, wait;
    bool reconnectAllowed;
  };
  const Case cases[] = {
      {"time and new schema",
       {1500, "OTHER"},
       false,
       false,
       0,
       ORVEX_OK,
       0,
       1500,
       true,
       30,
       30,
       true},
      {"same schema", {-1, "START"}, false, false, 0, ORVEX_OK, 0, 0, false, 30, 30, true},
      {"wait timeout 0", {-1, nullptr, 0}, false, false, 0, ORVEX_OK, 0, 0, false, 30, 0, false},
      {"wait timeout 12", {-1, nullptr, 12}, false, false, 0, ORVEX_OK, 0, 0, false, 12, 12, true},
      {"wait timeout by property",
       {-1, nullptr, 0},
       true,
       false,
       0,
       ORVEX_OK,
       0,
       0,
       false,
       30,
       30,
       true},
      {"fallback, not hint-routed",
       {-1, nullptr, -1, 1},
       false,
       false,
       0,
       ORVEX_OK,
       0,
       0,
       false,
       30,
       30,
       true},
      {"fallback, force-routed",
       {-1, nullptr, -1, 1},
       false,
       true,
       EXECUTION_FORCE_ROUTED,
       ORVEX_NOT_OK,
       -10726,
       0,
       false,
       30,
       30,
       true},
      {"fallback, allowed",
       {-1, nullptr, -1, 1},
       false,
       true,
       EXECUTION_FALLBACK_ALLOWED,
       ORVEX_NOT_OK,
       -10712,
       0,
       false,
       30,
       30,
       true},
      {"fallback, unexpected",
       {-1, nullptr, -1, 3},
       false,
       true,
       0,
       ORVEX_NOT_OK,
       -10999,
       0,
       false,
       30,
       30,
       true},
      {"other flag bits",
       {-1, nullptr, -1, 2},
       false,
       true,
       0,
       ORVEX_OK,
       0,
       0,
       false,
       30,
       30,
       true},
  };
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContextReading reading(runtime, c.hintRouted);
    auto& [owner, physical, connection, error, state] = reading;
    state.currentSchema = "START";
    state.initialReconnectWaitTimeout = 30;
    state.reconnectWaitTimeout = 30;
    state.reconnectWaitTimeoutSet = c.propertySet;
    P::testing::PartBuffer part = replyPart(c.reply);
    bool schemaChanged = true;
    StatementFigures figures;
    EXPECT_EQ(updateStatementContextFromReply(physical, part.part(), c.executionFlags, state,
                                              schemaChanged, figures, connection, error),
              c.result);
    EXPECT_EQ(error.getErrorCode(), c.errorCode);
    EXPECT_EQ(physical.getStatistics().serverProcessingTime, c.processing);
    EXPECT_EQ(schemaChanged, c.schemaChanged);
    EXPECT_EQ(state.initialReconnectWaitTimeout, c.initialWait);
    EXPECT_EQ(state.reconnectWaitTimeout, c.wait);
    EXPECT_EQ(state.reconnectAllowed, c.reconnectAllowed);
    if (c.reply.schema != nullptr) {
      EXPECT_EQ(state.currentSchema, c.reply.schema);
    }
  }
}

// An option of `id`, type `type`, the `n` low bytes of `value` after it.
P::testing::Bytes option(std::uint8_t id, std::uint8_t type, std::uint64_t value, int n) {
  P::testing::Bytes out{id, type};
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}
P::testing::Bytes bigInt(std::uint8_t id, std::int64_t value) {
  return option(id, 4, static_cast<std::uint64_t>(value), 8);
}

// The figures of the statement as the statement reads a part on its own:
// a search from the start for each option.
StatementFigures figuresReadAlone(P::testing::PartBuffer& buffer) {
  P::StatementContextPart context(buffer.part());
  const auto value = [&context](std::uint8_t id) {
    return context.findOptionId(id) == 0 ? context.getBigInt() : std::int64_t{0};
  };
  return {buffer.part().getHeader(), value(2), value(7), value(8)};
}

TEST(StatementContextTest, TheStatementFiguresComeFromTheSameWalkAsTheConnections) {
  using P::testing::Bytes;
  using P::testing::concat;
  const Bytes sequence = {1, 33, 2, 0, 0xAB, 0xCD};
  struct Case {
    const char* name;
    Bytes data;
    std::int32_t count;
    bool hintRouted;
    ORVEX_Retcode result;
    std::int64_t processing, cpu, memory;
  };
  const Case cases[] = {
      {"all three after the sequence info",
       concat({sequence, bigInt(2, 11), bigInt(7, 22), bigInt(8, 33)}), 4, false, ORVEX_OK, 11, 22,
       33},
      {"none of them", sequence, 1, false, ORVEX_OK, 0, 0, 0},
      {"among the connection's options, in another order",
       concat({bigInt(8, 3), Bytes{3, 29, 1, 0, 'S'}, option(6, 3, 9, 4), bigInt(7, 4),
               option(4, 1, 0, 1), bigInt(2, 5)}),
       6, false, ORVEX_OK, 5, 4, 3},
      {"repeated: the first of each id counts",
       concat({bigInt(2, 1), bigInt(8, 5), bigInt(2, 100), bigInt(8, 500), bigInt(7, 6),
               bigInt(7, 60)}),
       6, false, ORVEX_OK, 1, 6, 5},
      {"the last one cut short reads 0",
       concat({bigInt(2, 9), bigInt(7, 2), option(8, 4, 0x01020304, 4)}), 3, false, ORVEX_OK, 9, 2,
       0},
      {"an option of a type no option has hides those after it",
       concat({bigInt(7, 2), Bytes{9, 99, 1}, bigInt(2, 9), bigInt(8, 1)}), 4, false, ORVEX_OK, 0,
       2, 0},
      {"a negative string length ends the options",
       concat({bigInt(2, 9), Bytes{1, 33, 0xFF, 0xFF}, bigInt(8, 1)}), 3, false, ORVEX_OK, 9, 0, 0},
      {"options past the argument count are not read",
       concat({sequence, bigInt(2, 5), bigInt(7, 6), bigInt(8, 7)}), 2, false, ORVEX_OK, 5, 0, 0},
      {"a reply refused for fallback routing still has its figures",
       concat({bigInt(2, 5), option(4, 1, 1, 1), bigInt(7, 6), bigInt(8, 7)}), 4, true,
       ORVEX_NOT_OK, 5, 6, 7},
  };
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContextReading reading(runtime, c.hintRouted);
    auto& [owner, physical, connection, error, state] = reading;
    P::testing::PartBuffer part(256, c.data, c.count);
    bool schemaChanged = false;
    StatementFigures figures{nullptr, -1, -1, -1};
    EXPECT_EQ(updateStatementContextFromReply(physical, part.part(), 0, state, schemaChanged,
                                              figures, connection, error),
              c.result);
    const StatementFigures alone = figuresReadAlone(part);
    EXPECT_EQ(figures.part, part.part().getHeader());
    EXPECT_EQ(figures.processing, alone.processing);
    EXPECT_EQ(figures.cpu, alone.cpu);
    EXPECT_EQ(figures.memory, alone.memory);
    EXPECT_EQ(figures.processing, c.processing);
    EXPECT_EQ(figures.cpu, c.cpu);
    EXPECT_EQ(figures.memory, c.memory);
    EXPECT_EQ(physical.getStatistics().serverProcessingTime, c.processing);
  }
  // Without a part: no figures, none named.
  ContextReading reading(runtime, false);
  auto& [owner, physical, connection, error, state] = reading;
  bool schemaChanged = false;
  StatementFigures figures{reinterpret_cast<const std::uint8_t*>(&state), 1, 2, 3};
  EXPECT_EQ(updateStatementContextFromReply(physical, P::Part(), 0, state, schemaChanged, figures,
                                            connection, error),
            ORVEX_OK);
  EXPECT_EQ(figures.part, nullptr);
  EXPECT_EQ(figures.processing + figures.cpu + figures.memory, 0);
}

}  // namespace
}  // namespace ORVEX
