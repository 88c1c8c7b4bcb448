// The reply as the connection reads it: the buffer ownership of
// ORVEX::ReplyPacket, and the ERROR entries, transaction result codes and
// statement sequence info of ORVEX::ReplySegment, against a connection
// double whose ignored warnings, text encoding and trace runtime a test
// sets.
#include "interfaces/orvex/impl/protocol/reply_segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/reply_parts.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/protocol/testing/reply_samples.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/testing/error_trace_runtime_double.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::Bytes;
using P::testing::PacketBuilder;

zqtc::allocator& heap() { return zqtc::allocator::get_malloc_allocator(); }

using TraceStopRuntime = ORVEX::testing::FakeErrorTraceRuntime;

class ReplyConnection final : public testing::FakePacketConnection {
 public:
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return runtime; }
  bool isCESU8SQL() const noexcept override { return cesu8; }
  bool isIgnoredServerWarning(std::int32_t code) const noexcept override {
    return ignored.count(code) != 0;
  }

  ErrorTraceRuntime* runtime = nullptr;
  bool cesu8 = false;
  std::set<std::int32_t> ignored;
};

struct Entry {
  std::int32_t code;
  std::int8_t level;
  const char* text;
  const char* sqlState = nullptr;
  std::int32_t position = 0;
};

// A reply of one segment of `kind` with an ERROR part of `entries` (none:
// no ERROR part), validated.
class Reply {
 public:
  explicit Reply(const std::vector<Entry>& entries, bool withPart = true,
                 P::SegmentKind kind = P::SegmentKind::ERROR) {
    PacketBuilder b(1024);
    P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(kind), 5);
    P::Part other = b.addPart(s, P::testing::kindByte(P::PartKind::ROWSAFFECTED));
    other.addInt4(1);
    b.closePart(s, other);
    if (withPart) {
      P::ErrorPart part(b.addPart(s, P::testing::kindByte(P::PartKind::ERROR)));
      for (const Entry& e : entries) {
        part.addError(e.code, e.position, static_cast<std::int32_t>(std::strlen(e.text)), e.level,
                      reinterpret_cast<const std::uint8_t*>(e.sqlState), e.text);
      }
      b.closePart(s, part);
    }
    b.finishReply();
    bytes = b.bytes();
    validate();
  }
  void validate() {
    packet.assign(bytes.data(), bytes.size(), nullptr, nullptr, 0, 1);
    EXPECT_TRUE(packet.validate(bytes.size()));
  }
  ReplySegment segment(PacketConnection& c) { return packet.getFirstSegment(&c); }

  Bytes bytes;
  ReplyPacket packet;
};

TEST(ReplySegmentErrors, EntriesAreAddedInOrderWithTheirFields) {
  ReplyConnection connection;
  TraceStopRuntime runtime;
  connection.runtime = &runtime;
  Reply reply({{-708, 1, "syntax error", "42000", 12}, {8, 0, "warn"}, {-10807, 2, ""}});
  Error error(heap());
  EXPECT_TRUE(reply.segment(connection).getSQLError(error));
  ASSERT_EQ(error.getErrorCount(), 3u);
  EXPECT_EQ(error.getErrorCode(0), -708);
  EXPECT_EQ(error.getErrorLevel(0), 1);
  EXPECT_EQ(error.getErrorPosition(0), 12);
  EXPECT_STREQ(error.getSQLState(0), "42000");
  EXPECT_STREQ(error.getErrorText(0), "syntax error");
  EXPECT_EQ(error.getErrorCode(1), 8);
  EXPECT_EQ(error.getErrorLevel(1), 0);
  EXPECT_STREQ(error.getSQLState(1), "");  // first byte 0: none
  EXPECT_EQ(error.getErrorLevel(2), 2);
  EXPECT_EQ(error.getErrorTextLength(2), 0u);
  EXPECT_EQ(runtime.counted, (std::vector<std::int32_t>{-708, 8, -10807}));
  EXPECT_EQ(runtime.switchedOff, 0);
}

TEST(ReplySegmentErrors, IgnoredWarnings) {
  ReplyConnection connection;
  connection.ignored = {8, 9};
  {
    // An ignored warning, then an error: one entry.
    Reply reply({{8, 0, "ignored"}, {-1, 1, "error"}});
    Error error(heap());
    EXPECT_TRUE(reply.segment(connection).getSQLError(error));
    ASSERT_EQ(error.getErrorCount(), 1u);
    EXPECT_EQ(error.getErrorCode(0), -1);
  }
  {
    // Only the ignored warning: no error.
    Reply reply({{8, 0, "ignored"}});
    Error error(heap());
    EXPECT_FALSE(reply.segment(connection).getSQLError(error));
    EXPECT_EQ(error.getErrorCount(), 0u);
  }
  {
    // Two ignored warnings: an error without entries.
    Reply reply({{8, 0, "a"}, {9, 0, "b"}});
    Error error(heap());
    EXPECT_TRUE(reply.segment(connection).getSQLError(error));
    EXPECT_EQ(error.getErrorCount(), 0u);
  }
  {
    // An ignored code at error level is not a warning.
    Reply reply({{8, 1, "error"}});
    Error error(heap());
    EXPECT_TRUE(reply.segment(connection).getSQLError(error));
    EXPECT_EQ(error.getErrorCount(), 1u);
  }
}

TEST(ReplySegmentErrors, SegmentsWithoutErrors) {
  ReplyConnection connection;
  Error error(heap());
  Reply ok({{1, 1, "not read"}}, true, P::SegmentKind::RETURN);
  EXPECT_FALSE(ok.segment(connection).getSQLError(error));
  EXPECT_EQ(error.getErrorCount(), 0u);
  Reply missing({}, false);
  EXPECT_TRUE(missing.segment(connection).getSQLError(error));
  ASSERT_EQ(error.getErrorCount(), 1u);
  EXPECT_EQ(error.getErrorCode(0), -10916);
  EXPECT_STREQ(error.getErrorText(0),
               "Internal Error: Error signalled but no message returned from server");
  // An ERROR part of no entries signals an error that brings none along.
  TraceStopRuntime runtime;
  connection.runtime = &runtime;
  Reply empty({});
  Error none(heap());
  EXPECT_TRUE(empty.segment(connection).getSQLError(none));
  EXPECT_EQ(none.getErrorCount(), 0u);
  EXPECT_TRUE(runtime.counted.empty());
}

TEST(ReplySegmentErrors, AnEntryCutShortIsAProtocolError) {
  ReplyConnection connection;
  TraceStopRuntime runtime;
  connection.runtime = &runtime;
  struct Case {
    const char* name;
    std::int32_t count;       // argument count written
    std::size_t lengthField;  // data offset of a text length to break (or SIZE_MAX)
    std::int32_t textLength;
    std::int32_t bufferLength;  // of the part (-1: as built, 64)
    std::uint64_t entriesBefore;
  };
  const Case cases[] = {
      {"text past the part", 1, 8, 100, -1, 0},
      {"negative text length", 1, 8, -1, -1, 0},
      {"second text past the part", 2, 32 + 8, 15, -1, 1},
      {"second text length INT_MAX", 2, 32 + 8, 0x7FFFFFFF, -1, 1},
      {"second header past the part", 2, SIZE_MAX, 0, 40, 1},
      {"one entry announced, none sent", 1, SIZE_MAX, 0, 0, 0},
  };
  const std::size_t data = 32 + 24 + 24 + 16;  // the ERROR part's data
  for (const Case& c : cases) {
    Reply reply({{-1, 1, "first 6"}, {-2, 1, "second"}});
    if (c.lengthField != SIZE_MAX) {
      P::storeInt32(reply.bytes.data() + data + c.lengthField, c.textLength);
    }
    P::storeInt16(reply.bytes.data() + data - 16 + 2, static_cast<std::int16_t>(c.count));
    if (c.bufferLength >= 0) P::storeInt32(reply.bytes.data() + data - 8, c.bufferLength);
    reply.validate();
    runtime.counted.clear();
    Error error(heap());
    EXPECT_TRUE(reply.segment(connection).getSQLError(error)) << c.name;
    ASSERT_EQ(error.getErrorCount(), c.entriesBefore + 1) << c.name;
    const auto last = static_cast<std::int64_t>(c.entriesBefore);
    EXPECT_EQ(error.getErrorCode(last), -10905) << c.name;
    EXPECT_STREQ(error.getErrorText(last), "Invalid reply packet structure");
    EXPECT_EQ(runtime.counted.size(), c.entriesBefore + 1) << c.name;
    EXPECT_EQ(runtime.counted.back(), -10905) << c.name;
  }
  // More entries announced than sent: the walk ends with the bytes.
  Reply more({{-1, 1, "first 6"}, {-2, 1, "second"}});
  P::storeInt16(more.bytes.data() + data - 16 + 2, 3);
  more.validate();
  Error error(heap());
  EXPECT_TRUE(more.segment(connection).getSQLError(error));
  EXPECT_EQ(error.getErrorCount(), 2u);
}

TEST(ReplySegmentErrors, TextsAreReadInTheConnectionsEncoding) {
  // U+1F600 as CESU-8 (a surrogate pair, 6 bytes).
  const char cesu[] = "\xED\xA0\xBD\xED\xB8\x80";
  ReplyConnection connection;
  Reply reply({{1, 1, cesu}});
  Error raw(heap());
  reply.segment(connection).getSQLError(raw);
  EXPECT_EQ(std::string(raw.getErrorText(0)), cesu);
  connection.cesu8 = true;
  Error converted(heap());
  reply.segment(connection).getSQLError(converted);
  EXPECT_EQ(std::string(converted.getErrorText(0)), "\xF0\x9F\x98\x80");
}

TEST(ReplySegmentErrors, TheTraceStopReachedByTheLastCodeSwitchesTheTraceOff) {
  ReplyConnection connection;
  TraceStopRuntime runtime;
  connection.runtime = &runtime;
  runtime.stopAfter(-2, 1);
  Reply first({{-2, 1, "stop here"}, {-3, 1, "not here"}});
  Error a(heap());
  first.segment(connection).getSQLError(a);
  EXPECT_EQ(runtime.switchedOff, 0);
  Reply last({{-3, 1, "not here"}, {-2, 1, "stop here"}});
  Error b(heap());
  last.segment(connection).getSQLError(b);
  EXPECT_EQ(runtime.switchedOff, 1);
}

// ---- Transaction flags ----

struct Flag {
  std::uint8_t id;
  bool value;
};

// A validated RETURN reply with function code `code` and, unless `flags`
// is null, a TRANSACTION FLAGS part of those BOOLEAN options; `cutLast`
// leaves the last option's value byte out of the part.
struct FlagsReply {
  FlagsReply(std::int16_t code, const std::vector<Flag>* flags, bool cutLast = false) {
    PacketBuilder b(512);
    P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(P::SegmentKind::RETURN), code);
    if (flags != nullptr) {
      P::TransactionFlagPart part(
          b.addPart(s, P::testing::kindByte(P::PartKind::TRANSACTION_FLAGS)));
      for (const Flag& f : *flags) part.addBooleanOption(f.id, f.value);
      part.setArgumentCount(static_cast<std::int32_t>(flags->size()));
      if (cutLast) part.setBufferLength(part.getBufferLength() - 1);
      b.closePart(s, part);
    }
    b.finishReply();
    bytes = b.bytes();
    packet.assign(bytes.data(), bytes.size(), nullptr, nullptr, 0, 1);
    EXPECT_TRUE(packet.validate(bytes.size()));
  }
  Bytes bytes;
  ReplyPacket packet;
};

constexpr std::uint8_t REPLY_EXECUTEDIRECT = 2, REPLY_PREPARE = 3;

TEST(ReplySegmentTransactionFlags, ThePartGivesTheResult) {
  struct Case {
    std::vector<Flag> flags;
    bool cutLast;
    bool callerFlag;
    std::uint8_t messageType;
    std::int32_t result;
    bool ddl;  // starts true
  };
  const Case cases[] = {
      {{}, false, false, REPLY_EXECUTEDIRECT, 0, true},
      {{{1, true}, {4, true}}, false, false, REPLY_EXECUTEDIRECT, 7, true},
      {{{0, true}, {4, true}, {6, true}}, false, false, REPLY_EXECUTEDIRECT, 5, true},
      {{{3, false}}, false, false, REPLY_EXECUTEDIRECT, 0, false},
      {{{3, true}}, false, false, REPLY_EXECUTEDIRECT, 0, true},
      {{{2, true}, {3, true}}, true, false, REPLY_EXECUTEDIRECT, 0, false},  // value past the part
      {{{0, true}}, false, false, REPLY_EXECUTEDIRECT, 4, true},
      {{{0, true}, {5, true}}, false, false, REPLY_EXECUTEDIRECT, 8, true},
      {{{0, true}, {5, false}}, false, false, REPLY_EXECUTEDIRECT, 4, true},
      {{{0, true}, {5, true}}, true, false, REPLY_EXECUTEDIRECT, 4, true},
      {{{0, false}, {4, true}}, false, false, REPLY_EXECUTEDIRECT, 1, true},
      {{{0, true}, {1, true}}, false, false, REPLY_EXECUTEDIRECT, 3, true},
      {{{1, true}, {5, true}}, false, false, REPLY_EXECUTEDIRECT, 6, true},
      {{{4, true}}, false, false, REPLY_EXECUTEDIRECT, 1, true},
      {{{4, false}, {5, true}}, false, false, REPLY_EXECUTEDIRECT, 2, true},
      {{{4, true}, {4, false}}, false, false, REPLY_EXECUTEDIRECT, 1, true},  // the first one holds
      {{{6, true}}, false, false, REPLY_EXECUTEDIRECT, 5, true},
      {{{6, true}}, true, false, REPLY_EXECUTEDIRECT, 0, true},
      // The caller's flag: 4 and 5 stay, others become 3, except for the
      // messages that start no transaction.
      {{{4, true}}, false, true, REPLY_EXECUTEDIRECT, 3, true},
      {{}, false, true, REPLY_EXECUTEDIRECT, 3, true},
      {{{0, true}}, false, true, REPLY_EXECUTEDIRECT, 4, true},
      {{{6, true}}, false, true, REPLY_EXECUTEDIRECT, 5, true},
      {{{4, true}}, false, true, REPLY_PREPARE, 1, true},
      {{{4, true}}, false, true, 69, 1, true},
  };
  ReplyConnection connection;
  const Error none(heap());
  int row = 0;
  for (const Case& c : cases) {
    FlagsReply reply(11, &c.flags, c.cutLast);
    const ReplySegment segment = reply.packet.getFirstSegment(&connection);
    bool ddl = true;
    EXPECT_EQ(segment.evaluateTransactionFlags(
                  segment.findPart(P::testing::kindByte(P::PartKind::TRANSACTION_FLAGS)),
                  c.callerFlag, false, ddl, 0, c.messageType, none),
              c.result)
        << "row " << row;
    EXPECT_EQ(ddl, c.ddl) << "row " << row;
    ++row;
  }
}

TEST(ReplySegmentTransactionFlags, WithoutThePart) {
  struct Case {
    const char* name;
    std::int16_t functionCode;
    std::uint8_t messageType;
    bool callerFlag;
    bool nonTransactionalPrepare;
    std::uint32_t status;
    std::int32_t errorCode, errorLevel;  // level 0 and code 0: no entry
    std::int32_t result;
  };
  const Case cases[] = {
      {"function code 11", 11, REPLY_EXECUTEDIRECT, false, false, 0, 0, 0, 3},
      {"function code 11 to a PREPARE", 11, REPLY_PREPARE, false, false, 0, 0, 0, 0},
      {"caller flag", 11, REPLY_EXECUTEDIRECT, true, false, 0, 0, 0, 3},
      {"caller flag, PREPARE", 11, REPLY_PREPARE, true, false, 0, 0, 0, 0},
      {"caller flag, function code 12", 12, REPLY_EXECUTEDIRECT, true, false, 0, 0, 0, 3},
      {"function code 12", 12, REPLY_EXECUTEDIRECT, false, false, 0, 0, 0, 4},
      {"function code 5", 5, REPLY_EXECUTEDIRECT, false, false, 0, 0, 0, 2},
      {"function code 7", 7, 13, false, false, 0, 0, 0, 2},
      {"function code 8", 8, 13, false, false, 0, 0, 0, 2},
      {"function code 9", 9, 13, false, false, 0, 0, 0, 2},
      {"function code 10", 10, 13, false, false, 0, 0, 0, 2},
      {"function code 16", 16, 13, false, false, 0, 0, 0, 2},
      {"function code 20", 20, 13, false, false, 0, 0, 0, 2},
      {"function code 6", 6, 13, false, false, 0, 0, 0, 0},
      {"function code -1", -1, 13, false, false, 0, 0, 0, 0},
      {"NIL", 5, 0, false, false, 0, 0, 0, 0},
      {"CLOSERESULTSET", 5, 69, false, false, 0, 0, 0, 0},
      {"DROPSTATEMENTID", 5, 70, false, false, 0, 0, 0, 0},
      {"an error", 11, REPLY_EXECUTEDIRECT, false, false, 0, -1, 1, 0},
      {"an error, caller flag", 11, REPLY_EXECUTEDIRECT, true, false, 0, -1, 1, 3},
      {"an error, caller flag, PREPARE", 11, REPLY_PREPARE, true, false, 0, -1, 1, 0},
      {"a warning is no error", 11, REPLY_EXECUTEDIRECT, false, false, 0, 5, 0, 3},
      {"an entry without code is no error", 11, REPLY_EXECUTEDIRECT, false, false, 0, 0, 1, 3},
      {"status 0x10, an entry without code", 11, REPLY_EXECUTEDIRECT, false, false, 0x10, 0, 1, 2},
      {"status 0x10", 11, REPLY_EXECUTEDIRECT, false, false, 0x10, 0, 0, 2},
      {"status 0x10, warning", 11, REPLY_EXECUTEDIRECT, false, false, 0x10, 5, 0, 2},
      {"status 0x10, caller flag", 11, REPLY_EXECUTEDIRECT, true, false, 0x10, 0, 0, 0},
      {"status 0x10, non-transactional prepare", 11, REPLY_EXECUTEDIRECT, false, true, 0x10, 0, 0,
       0},
      {"status 0x10, error", 11, REPLY_EXECUTEDIRECT, false, false, 0x10, -1, 1, 0},
      {"status 0x10, error, other bits", 12, REPLY_EXECUTEDIRECT, false, false, 0xFF, -1, 2, 0},
      {"other status bits", 12, REPLY_EXECUTEDIRECT, false, false, 0xEF, 0, 0, 4},
  };
  ReplyConnection connection;
  for (const Case& c : cases) {
    FlagsReply reply(c.functionCode, nullptr);
    Error error(heap());
    if (c.errorCode != 0 || c.errorLevel != 0)
      error.addError(c.errorCode, c.errorLevel, 1, "", "e", 1, 4);
    const ReplySegment segment = reply.packet.getFirstSegment(&connection);
    bool ddl = true;
    EXPECT_EQ(segment.evaluateTransactionFlags(
                  segment.findPart(P::testing::kindByte(P::PartKind::TRANSACTION_FLAGS)),
                  c.callerFlag, c.nonTransactionalPrepare, ddl, c.status, c.messageType, error),
              c.result)
        << c.name;
    EXPECT_TRUE(ddl) << c.name;
  }
}

// ---- Statement sequence info ----

TEST(ReplySegmentStatementSequenceInfo, TheFirstSoundOption1IsTaken) {
  struct Case {
    const char* name;
    std::vector<std::string> options;  // BSTRING values of options with id 1, "#": id 2
    std::int32_t cutBy;                // bytes taken off the buffer length
    const char* expected;              // null: the holder is not touched
  };
  const Case cases[] = {
      {"one option", {"ABCDE"}, 0, "ABCDE"},
      {"an empty one passed over", {"", "XY"}, 0, "XY"},
      {"after another id", {"#", "Q"}, 0, "Q"},
      {"none", {"#"}, 0, nullptr},
      {"only an empty one", {""}, 0, nullptr},
      {"one running past the part", {"ABCDE"}, 1, nullptr},
  };
  for (const Case& c : cases) {
    PacketBuilder b(512);
    P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(P::SegmentKind::RETURN), 5);
    P::StatementContextPart part(
        b.addPart(s, P::testing::kindByte(P::PartKind::STATEMENT_CONTEXT)));
    for (const std::string& o : c.options) {
      if (o == "#") {
        part.addBigIntOption(2, 77);
      } else {
        part.addBStringOption(1, o.data(), static_cast<std::uint32_t>(o.size()));
      }
    }
    part.setArgumentCount(static_cast<std::int32_t>(c.options.size()));
    part.setBufferLength(part.getBufferLength() - c.cutBy);
    b.closePart(s, part);
    b.finishReply();
    Bytes bytes = b.bytes();
    ReplyPacket reply(bytes.data(), bytes.size());
    ASSERT_TRUE(reply.validate(bytes.size())) << c.name;
    ReplyConnection connection;
    StatementSequenceInfo holder(heap());
    holder.assign(reinterpret_cast<const std::uint8_t*>("old"), 3);
    const ReplySegment segment = reply.getFirstSegment(&connection);
    EXPECT_TRUE(ReplySegment::getStatementSequenceInfo(
        segment.findPart(P::testing::kindByte(P::PartKind::STATEMENT_CONTEXT)), holder));
    const std::string held(reinterpret_cast<const char*>(holder.data()), holder.length());
    EXPECT_EQ(held, c.expected != nullptr ? c.expected : "old") << c.name;
    EXPECT_EQ(holder.getSetCount(), c.expected != nullptr ? 2u : 1u) << c.name;
  }
}

// ---- Buffers ----

TEST(ReplyPacketBuffers, OwnedLentAndBorrowedBuffersGoBackWhereTheyCameFrom) {
  testing::FakePacketConnection lender;
  auto owned = [] { return static_cast<std::uint8_t*>(zqtc::allocator::allocate(heap(), 64)); };
  Bytes borrowed(64, 0);
  {
    ReplyPacket reply;
    EXPECT_EQ(reply.getBuffer(), nullptr);
    reply.assign(owned(), 64, &heap(), nullptr, 0, 3);  // freed by the next assign
    reply.assign(owned(), 64, &heap(), &lender, 4096, 4);
    EXPECT_EQ(reply.getPhysicalConnectionId(), 4);
    EXPECT_EQ(reply.getByteOrder(), P::NATIVE_BYTE_ORDER);
    EXPECT_TRUE(lender.released.empty());
    reply.assign(borrowed.data(), borrowed.size(), nullptr, nullptr, 0, 5);
    EXPECT_EQ(lender.released, (std::vector<std::uint64_t>{4096}));

    ReplyPacket consumer;
    consumer.assign(owned(), 64, &heap(), nullptr, 0, 6);
    reply.assign(owned(), 64, &heap(), &lender, 64, 7);
    reply.moveTo(consumer);  // consumer frees its own and takes the lent one
    EXPECT_EQ(reply.getBuffer(), nullptr);
    EXPECT_EQ(consumer.getPhysicalConnectionId(), 7);
    EXPECT_EQ(consumer.getBufferLender(), &lender);
    consumer.moveTo(consumer);
    EXPECT_NE(consumer.getBuffer(), nullptr);
    consumer.release();
    EXPECT_EQ(lender.released, (std::vector<std::uint64_t>{4096, 64}));
    EXPECT_EQ(consumer.getBuffer(), nullptr);
    reply.assign(owned(), 64, &heap(), nullptr, 0, 8);  // the destructor frees it
  }
  EXPECT_EQ(lender.released.size(), 2u);
}

TEST(ReplyPacketBuffers, SegmentsOfAValidatedReply) {
  Bytes bytes = P::testing::sampleReply();
  ReplyPacket reply(bytes.data(), bytes.size());
  ASSERT_TRUE(reply.validate(bytes.size()));
  ReplyConnection connection;
  const ReplySegment first = reply.getFirstSegment(&connection);
  EXPECT_EQ(first.getConnection(), &connection);
  EXPECT_EQ(first.getSegmentKind(), 5);
  EXPECT_EQ(first.findPart(P::testing::kindByte(P::PartKind::TRANSACTION_FLAGS)).getHeader(),
            bytes.data() + 128);
  EXPECT_FALSE(first.findPart(P::testing::kindByte(P::PartKind::STATEMENT_CONTEXT)).isValid());
  const ReplySegment second = reply.getNextSegment(first);
  EXPECT_EQ(second.getConnection(), &connection);
  EXPECT_EQ(second.getFunctionCode(), 11);
  EXPECT_FALSE(reply.getNextSegment(second).isValid());
  P::LayoutFault fault = P::LayoutFault::NONE;
  EXPECT_FALSE(reply.validate(bytes.size() + 1, &fault));
  EXPECT_EQ(fault, P::LayoutFault::NO_PACKET_HEADER);
}

// Figures kept for one reply must never be taken for the next one, which
// a connection often receives into the very same buffer.
TEST(ReplyPacketBuffers, StatementFiguresLastWhileTheBytesDo) {
  Bytes bytes = P::testing::sampleReply();
  Bytes copy = bytes;
  ReplyConnection connection;
  const StatementFigures kept{bytes.data() + 40, 5, 6, 7};
  const auto keptIn = [&](const ReplyPacket& reply) {
    return reply.getStatementFigures().part == kept.part &&
           reply.getStatementFigures().processing == 5 && reply.getStatementFigures().cpu == 6 &&
           reply.getStatementFigures().memory == 7;
  };
  ReplyPacket reply;
  reply.assign(bytes.data(), bytes.size(), nullptr, nullptr, 0, 1);
  ASSERT_TRUE(reply.validate(bytes.size()));
  EXPECT_EQ(reply.getStatementFigures().part, nullptr);
  reply.keepStatementFigures(kept);
  EXPECT_TRUE(keptIn(reply));
  // A first segment refers to them, later ones do not.
  const ReplySegment first = reply.getFirstSegment(&connection);
  EXPECT_EQ(first.getStatementFigures(), &reply.getStatementFigures());
  EXPECT_EQ(reply.getNextSegment(first).getStatementFigures(), nullptr);
  // A reply moved on takes them along.
  ReplyPacket consumer;
  reply.moveTo(consumer);
  EXPECT_TRUE(keptIn(consumer));
  EXPECT_EQ(reply.getStatementFigures().part, nullptr);
  // The same buffer again, a new validate, another buffer, a release.
  struct Step {
    const char* what;
    void (*drop)(ReplyPacket&, Bytes&, Bytes&);
  };
  const Step steps[] = {
      {"the same buffer taken again",
       [](ReplyPacket& r, Bytes& b, Bytes&) {
         r.assign(b.data(), b.size(), nullptr, nullptr, 0, 1);
       }},
      {"validated again",
       [](ReplyPacket& r, Bytes& b, Bytes&) { ASSERT_TRUE(r.validate(b.size())); }},
      {"another buffer",
       [](ReplyPacket& r, Bytes&, Bytes& other) {
         r.assign(other.data(), other.size(), nullptr, nullptr, 0, 1);
       }},
      {"released", [](ReplyPacket& r, Bytes&, Bytes&) { r.release(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ReplyPacket r;
    r.assign(bytes.data(), bytes.size(), nullptr, nullptr, 0, 1);
    ASSERT_TRUE(r.validate(bytes.size()));
    r.keepStatementFigures(kept);
    step.drop(r, bytes, copy);
    EXPECT_EQ(r.getStatementFigures().part, nullptr);
  }
}

// A reply of one segment for each list of `segments`, each of parts of the
// list's kinds, in order, each part with 4 data bytes.
Bytes segmentsOfParts(const std::vector<std::vector<std::uint8_t>>& segments) {
  PacketBuilder b(2048);
  for (const auto& kinds : segments) {
    P::Segment s = b.addReplySegment(static_cast<std::uint8_t>(P::SegmentKind::RETURN), 5);
    for (const std::uint8_t kind : kinds) {
      P::Part part = b.addPart(s, kind);
      part.addInt4(kind);
      b.closePart(s, part);
    }
  }
  b.finishReply();
  return b.bytes();
}

// A reply segment of parts of `kinds`, in order, each with 4 data bytes.
Bytes segmentOfParts(const std::vector<std::uint8_t>& kinds) { return segmentsOfParts({kinds}); }

TEST(ReplySegmentParts, TheFirstPartOfAKindWhereverItLies) {
  // Kinds 40 and 41 repeat (the first is found), 70 follows more parts than
  // the view keeps, 99 is absent; in segments short and long.
  const std::vector<std::uint8_t> kinds[] = {
      {40, 41, 40},
      {10, 11, 12, 13, 14, 15, 16, 17},
      {10, 11, 12, 13, 14, 15, 16, 17, 70},
      {40, 41, 12, 13, 14, 15, 16, 17, 41, 70, 70, 40},
      {},
  };
  for (const std::vector<std::uint8_t>& layout : kinds) {
    Bytes bytes = segmentOfParts(layout);
    // Validated first: the walk the validation keeps describes these bytes.
    ReplyPacket validated(bytes.data(), bytes.size());
    ASSERT_TRUE(validated.validate(bytes.size()));
    const P::Packet packet(bytes.data(), bytes.size());
    const P::Segment segment = packet.getFirstSegment();
    // A view of a segment as it stands, one the packet handed out with the
    // segment's end it had checked, and one made from the validation's walk.
    const ReplyPacket reply(bytes.data(), bytes.size());
    for (const ReplySegment& start :
         {ReplySegment(segment, nullptr), reply.getFirstSegment(nullptr),
          validated.getFirstSegment(nullptr)}) {
      const ReplySegment view = start;
      for (const std::uint8_t kind : {40, 41, 70, 99, 17, 40}) {
        const P::Part found = view.findPart(kind);
        EXPECT_EQ(found.getHeader(), P::findReplyPart(segment, kind).getHeader())
            << "kind " << int{kind} << " of " << layout.size() << " parts";
        if (found.isValid()) {
          EXPECT_EQ(P::loadInt32(found.getData()), kind);
        }
        const ReplySegment copy = view;  // the kept parts go with a copy
        EXPECT_EQ(copy.findPart(kind).getHeader(), found.getHeader());
      }
    }
  }
}

void expectThePartsAPartCursorGives(const P::Segment& segment, const ReplySegment& view,
                                    const std::string& what);

TEST(ReplySegmentParts, AFrameRewrittenAfterValidationIsReadAsItStands) {
  // What the validation's walk kept holds only while the frame it walked
  // stands: a segment header rewritten since (fewer parts announced, the
  // segment cut before a part, a packet without segments) is read anew.
  struct Rewrite {
    const char* what;
    void (*apply)(std::uint8_t* buffer);
  };
  const Rewrite rewrites[] = {
      {"one part announced",
       [](std::uint8_t* b) {
         P::storeUInt16(b + P::PacketHeader::SIZE + P::SegmentHeader::NUMBER_OF_PARTS, 1);
       }},
      {"segment cut after its first part",
       [](std::uint8_t* b) {
         P::storeInt32(b + P::PacketHeader::SIZE + P::SegmentHeader::SEGMENT_LENGTH,
                       static_cast<std::int32_t>(P::SegmentHeader::SIZE + P::PartHeader::SIZE + 8));
       }},
      {"no segment",
       [](std::uint8_t* b) { P::storeUInt16(b + P::PacketHeader::NUMBER_OF_SEGMENTS, 0); }},
  };
  // The view made anew, and the one the reply kept from before the rewrite
  // (made by the validation, or by a first call).
  enum class Made { ANEW, KEPT_FROM_THE_VALIDATION, KEPT_FROM_A_CALL };
  for (const Rewrite& rewrite : rewrites) {
    for (const Made made : {Made::ANEW, Made::KEPT_FROM_THE_VALIDATION, Made::KEPT_FROM_A_CALL}) {
      const std::string what =
          std::string(rewrite.what) + (made == Made::ANEW ? "" : ", kept view");
      Bytes bytes = segmentOfParts({40, 41, 42});
      ReplyConnection connection;
      ReplyPacket reply(bytes.data(), bytes.size());
      if (made == Made::KEPT_FROM_THE_VALIDATION) {
        ASSERT_NE(reply.validateKeepingFirstSegment(connection, bytes.size()), nullptr);
      } else {
        ASSERT_TRUE(reply.validate(bytes.size()));
        if (made == Made::KEPT_FROM_A_CALL) (void)reply.keptFirstSegment(&connection);
      }
      rewrite.apply(bytes.data());
      const P::Packet packet(bytes.data(), bytes.size());
      const ReplySegment view =
          made == Made::ANEW ? reply.getFirstSegment(nullptr) : reply.keptFirstSegment(nullptr);
      ASSERT_EQ(view.isValid(), packet.getFirstSegment().isValid()) << what;
      if (!view.isValid()) continue;
      for (const std::uint8_t kind : {40, 41, 42}) {
        EXPECT_EQ(view.findPart(kind).getHeader(),
                  P::findReplyPart(packet.getFirstSegment(), kind).getHeader())
            << what << ", kind " << int{kind};
      }
      expectThePartsAPartCursorGives(packet.getFirstSegment(), view, what);
    }
  }
}

// The parts and the fault a PartCursor over `segment` gives, against those
// of a ReplyPartCursor over `view`.
void expectThePartsAPartCursorGives(const P::Segment& segment, const ReplySegment& view,
                                    const std::string& what) {
  P::PartCursor expected(segment);
  ReplyPartCursor parts(view);
  std::size_t n = 0;
  for (;; ++n) {
    const bool more = expected.next();
    ASSERT_EQ(parts.next(), more) << what << ", part " << n;
    if (!more) break;
    EXPECT_EQ(parts.part().getHeader(), expected.part().getHeader()) << what << ", part " << n;
    EXPECT_EQ(parts.part().getReadableLength(), expected.part().getReadableLength()) << what;
  }
  EXPECT_EQ(parts.fault(), expected.fault()) << what << " after " << n << " parts";
}

TEST(ReplySegmentParts, TheCursorHandsOutThePartsAPartCursorDoes) {
  // Taken from what the validation kept or walked: the same parts and the
  // same fault, also for more parts than are kept, for a frame rewritten
  // after the validation and for a part running past its segment.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> kinds;
    void (*rewrite)(std::uint8_t* buffer);  // after the validation; may be null
    bool cutPart;                           // the first part's length past the segment
  };
  const auto firstPartLength =
      P::PacketHeader::SIZE + P::SegmentHeader::SIZE + P::PartHeader::BUFFER_LENGTH;
  const Case cases[] = {
      {"no part", {}, nullptr, false},
      {"three parts", {40, 41, 42}, nullptr, false},
      {"as many parts as are kept", {10, 11, 12, 13, 14, 15, 16, 17}, nullptr, false},
      {"more parts than are kept", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, nullptr, false},
      {"one part announced after the validation",
       {40, 41, 42},
       [](std::uint8_t* b) {
         P::storeUInt16(b + P::PacketHeader::SIZE + P::SegmentHeader::NUMBER_OF_PARTS, 1);
       },
       false},
      {"a part past its segment", {40, 41}, nullptr, true},
  };
  for (const Case& c : cases) {
    Bytes bytes = segmentOfParts(c.kinds);
    if (c.cutPart) P::storeInt32(bytes.data() + firstPartLength, 1 << 20);
    ReplyPacket validated(bytes.data(), bytes.size());
    const bool sound = validated.validate(bytes.size());
    ASSERT_EQ(sound, !c.cutPart) << c.what;
    if (c.rewrite != nullptr) c.rewrite(bytes.data());
    const P::Packet packet(bytes.data(), bytes.size());
    const P::Segment segment = packet.getFirstSegment();
    ASSERT_TRUE(segment.isValid()) << c.what;
    const ReplyPacket reply(bytes.data(), bytes.size());
    expectThePartsAPartCursorGives(segment, ReplySegment(segment, nullptr),
                                   std::string(c.what) + ", as it stands");
    expectThePartsAPartCursorGives(segment, reply.getFirstSegment(nullptr),
                                   std::string(c.what) + ", frame checked");
    if (sound) {
      const ReplySegment walked = validated.getFirstSegment(nullptr);
      EXPECT_EQ(walked.keepsEveryPartAsValidated(), c.kinds.size() <= 8 && c.rewrite == nullptr)
          << c.what;
      expectThePartsAPartCursorGives(segment, walked, std::string(c.what) + ", validated");
    }
  }
}

// What a reply keeps of its validation's walk of the first segment must
// never be served once the bytes or the validation it came from are gone:
// the next reply often arrives in the very same buffer, as long as the last
// one, where the segment's frame reads as the walk left it.
TEST(ReplyPacketBuffers, TheFirstSegmentAsValidatedLastsWhileTheBytesDo) {
  const Bytes first = segmentOfParts({40, 41, 42});
  const Bytes next = segmentOfParts({50, 51, 52});  // as long, other kinds
  ASSERT_EQ(first.size(), next.size());
  ReplyConnection connection;
  ReplyConnection other;
  // Each call, kept or made anew, against a segment found afresh in the
  // bytes the reply holds now.
  const auto expectFresh = [&](const ReplyPacket& reply, const std::string& what) {
    const P::Packet packet(reply.getBuffer(), reply.getSize());
    const P::Segment fresh = packet.getFirstSegment();
    for (int call = 0; call < 4; ++call) {
      // Made anew for each connection, then the kept one twice: made (or
      // kept from the validation), and handed out again.
      PacketConnection* const c = call % 2 == 0 ? &connection : &other;
      const ReplySegment view = call < 2 ? reply.getFirstSegment(c) : reply.keptFirstSegment(c);
      ASSERT_EQ(view.isValid(), fresh.isValid()) << what;
      if (!fresh.isValid()) continue;
      EXPECT_EQ(view.getHeader(), fresh.getHeader()) << what;
      EXPECT_EQ(view.getConnection(), c) << what;
      EXPECT_EQ(view.getStatementFigures(), &reply.getStatementFigures()) << what;
      for (const std::uint8_t kind : {40, 41, 42, 50, 51, 52}) {
        EXPECT_EQ(view.findPart(kind).getHeader(), P::findReplyPart(fresh, kind).getHeader())
            << what << ", kind " << int{kind};
      }
      expectThePartsAPartCursorGives(fresh, view, what);
    }
  };
  struct Step {
    const char* what;
    // Leaves `r` (validated on `buffer`, its first segment kept) holding
    // what it is to read now; `elsewhere` holds the next reply too.
    void (*apply)(ReplyPacket& r, Bytes& buffer, Bytes& elsewhere, ReplyPacket& consumer);
    bool readsConsumer;  // the reply moved on is read, not `r`
  };
  const Step steps[] = {
      {"the same buffer taken again",
       [](ReplyPacket& r, Bytes& b, Bytes& n, ReplyPacket&) {
         b = n;  // the same storage, the next reply's bytes
         r.assign(b.data(), b.size(), nullptr, nullptr, 0, 1);
       },
       false},
      {"validated again",
       [](ReplyPacket& r, Bytes& b, Bytes& n, ReplyPacket&) {
         b = n;
         ASSERT_TRUE(r.validate(b.size()));
       },
       false},
      {"taken again and validated",
       [](ReplyPacket& r, Bytes& b, Bytes& n, ReplyPacket&) {
         b = n;
         r.assign(b.data(), b.size(), nullptr, nullptr, 0, 1);
         ASSERT_TRUE(r.validate(b.size()));
       },
       false},
      {"validated again, the first segment kept",
       [](ReplyPacket& r, Bytes& b, Bytes& n, ReplyPacket&) {
         b = n;
         ReplyConnection traced;
         ASSERT_NE(r.validateKeepingFirstSegment(traced, b.size()), nullptr);
       },
       false},
      {"a validation keeping the first segment that failed",
       [](ReplyPacket& r, Bytes& b, Bytes&, ReplyPacket&) {
         ReplyConnection traced;
         ASSERT_EQ(r.validateKeepingFirstSegment(traced, b.size() + 1), nullptr);
       },
       false},
      {"another buffer",
       [](ReplyPacket& r, Bytes&, Bytes& n, ReplyPacket&) {
         r.assign(n.data(), n.size(), nullptr, nullptr, 0, 1);
         ASSERT_TRUE(r.validate(n.size()));
       },
       false},
      {"a validation that failed",
       [](ReplyPacket& r, Bytes& b, Bytes&, ReplyPacket&) {
         ASSERT_FALSE(r.validate(b.size() + 1));
       },
       false},
      {"released", [](ReplyPacket& r, Bytes&, Bytes&, ReplyPacket&) { r.release(); }, false},
      {"moved to another reply",
       [](ReplyPacket& r, Bytes&, Bytes&, ReplyPacket& consumer) { r.moveTo(consumer); }, true},
      {"left behind by a move",
       [](ReplyPacket& r, Bytes&, Bytes&, ReplyPacket& consumer) { r.moveTo(consumer); }, false},
      {"another reply moved in",
       [](ReplyPacket& r, Bytes&, Bytes& n, ReplyPacket&) {
         ReplyPacket arriving;
         arriving.assign(n.data(), n.size(), nullptr, nullptr, 0, 1);
         ASSERT_TRUE(arriving.validate(n.size()));
         (void)arriving.getFirstSegment(nullptr);
         (void)arriving.keptFirstSegment(nullptr);
         arriving.moveTo(r);
       },
       false},
  };
  for (const Step& step : steps) {
    Bytes buffer = first;
    Bytes elsewhere = next;
    ReplyPacket reply;
    ReplyPacket consumer;
    reply.assign(buffer.data(), buffer.size(), nullptr, nullptr, 0, 1);
    ASSERT_NE(reply.validateKeepingFirstSegment(connection, buffer.size()), nullptr);
    expectFresh(reply, std::string(step.what) + ", before");
    step.apply(reply, buffer, elsewhere, consumer);
    expectFresh(step.readsConsumer ? consumer : reply, step.what);
  }
}

// A reply validated after one of more parts keeps fewer: the places the
// longer walk left behind the shorter one's are never served, whether the
// reply takes another buffer or the same one grown shorter.
TEST(ReplyPacketBuffers, AShorterReplyServesNoneOfTheLongerOnesParts) {
  const std::vector<std::uint8_t> longer = {10, 11, 12, 13, 14, 15, 16, 17};
  const std::vector<std::uint8_t> shorter = {40, 41, 42};
  for (const bool sameBuffer : {false, true}) {
    const std::string what = sameBuffer ? "the same buffer" : "another buffer";
    Bytes first = segmentOfParts(longer);
    Bytes second = segmentOfParts(shorter);
    ReplyPacket reply(first.data(), first.size());
    ASSERT_TRUE(reply.validate(first.size())) << what;
    ASSERT_TRUE(reply.getFirstSegment(nullptr).findPart(13).isValid()) << what;
    Bytes& now = sameBuffer ? first : second;
    if (sameBuffer) std::copy(second.begin(), second.end(), first.begin());
    reply.assign(now.data(), second.size(), nullptr, nullptr, 0, 1);
    ASSERT_TRUE(reply.validate(second.size())) << what;
    const ReplySegment view = reply.getFirstSegment(nullptr);
    ASSERT_TRUE(view.keepsEveryPartAsValidated()) << what;
    EXPECT_EQ(view.keptPartCount(), shorter.size()) << what;
    for (const std::uint8_t kind : longer) {
      EXPECT_FALSE(view.findPart(kind).isValid()) << what << ", kind " << int{kind};
    }
    const P::Segment fresh = P::Packet(now.data(), second.size()).getFirstSegment();
    for (const std::uint8_t kind : shorter) {
      EXPECT_EQ(view.findPart(kind).getHeader(), P::findReplyPart(fresh, kind).getHeader())
          << what << ", kind " << int{kind};
    }
    expectThePartsAPartCursorGives(fresh, view, what);
  }
}

// The first segment the validation keeps is the first one only: a reply of
// several segments, or of none, gives the view made afresh, and the kept
// view leads on to the same next segment.
TEST(ReplyPacketBuffers, TheKeptFirstSegmentIsTheFirstOfSeveral) {
  const std::vector<std::vector<std::uint8_t>> layouts[] = {
      {{40, 41}, {42, 43, 44}}, {{}, {40}}, {{40}, {41}, {42}}, {}};
  for (const auto& layout : layouts) {
    const std::string what = std::to_string(layout.size()) + " segments";
    Bytes bytes = segmentsOfParts(layout);
    ReplyConnection connection;
    ReplyPacket reply(bytes.data(), bytes.size());
    const ReplySegment* kept = reply.validateKeepingFirstSegment(connection, bytes.size());
    ASSERT_NE(kept, nullptr) << what;
    const P::Packet packet(bytes.data(), bytes.size());
    for (const ReplySegment* view : {kept, &reply.keptFirstSegment(&connection)}) {
      P::Segment fresh = packet.getFirstSegment();
      ASSERT_EQ(view->isValid(), fresh.isValid()) << what;
      if (!fresh.isValid()) continue;
      EXPECT_EQ(view->getHeader(), fresh.getHeader()) << what;
      EXPECT_EQ(view->getConnection(), &connection) << what;
      for (const std::uint8_t kind : {40, 41, 42, 43, 44}) {
        EXPECT_EQ(view->findPart(kind).getHeader(), P::findReplyPart(fresh, kind).getHeader())
            << what << ", kind " << int{kind};
      }
      expectThePartsAPartCursorGives(fresh, *view, what);
      const ReplySegment next = reply.getNextSegment(*view);
      const P::Segment freshNext = packet.getNextSegment(fresh);
      ASSERT_EQ(next.isValid(), freshNext.isValid()) << what;
      if (next.isValid()) {
        EXPECT_EQ(next.getHeader(), freshNext.getHeader()) << what;
      }
    }
  }
}

TEST(ReplyPacketBuffers, OnlyAValidatedReplyReachesThePacketTrace) {
  Bytes bytes = P::testing::sampleReply();
  ReplyConnection connection;
  ReplyPacket reply(bytes.data(), bytes.size());
  EXPECT_FALSE(reply.validate(connection, bytes.size() - 1));
  EXPECT_TRUE(connection.tracedReplies.empty());
  ASSERT_TRUE(reply.validate(connection, bytes.size()));
  ASSERT_EQ(connection.tracedReplies.size(), 1u);
  EXPECT_EQ(connection.tracedReplies[0], bytes);
}

}  // namespace
}  // namespace ORVEX
