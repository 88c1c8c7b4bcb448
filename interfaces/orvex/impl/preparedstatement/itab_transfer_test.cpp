// The internal-table writer and reader against the recording connection:
// executeItab's checks, the writer's requests (EXECUTE ITAB, then INSERT
// NEXT ITAB; the KTX REQUEST METADATA once; the chunk in its wire form
// unless the operation is local; the row counts of a completed table) and
// its refusals, and the reader's requests and replies (chunks unpacked into
// the memory, DATA_TRUNC / OK / NO_DATA_FOUND, malformed chunks, the KTX
// REPLY METADATA version and last-chunk flag, close, the resend after a
// reconnect or a failed hint-routed attempt, the cached-view values of a
// reply, LOB parameters completed after the first reply) and the chunks in
// the SQL trace; the writer's request with room for pending client
// information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/itab/itab_chunk.h"
#include "interfaces/orvex/impl/itab/testing/chunk_builder.h"
#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/partitioning/testing/partition_info_writer.h"
#include "interfaces/orvex/impl/preparedstatement/itab_reader.h"
#include "interfaces/orvex/impl/preparedstatement/itab_writer.h"
#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"
#include "interfaces/orvex/impl/preparedstatement/testing/write_lob_entries.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"

namespace ORVEX {
namespace {

using testing::PreparedStatementFixture;
using testing::prepareReply;
namespace P = Communication::Protocol;
using P::testing::Bytes;
using P::testing::ReplyBuilder;
namespace T = Itab::testing;

// The application's table: descriptors, fields and the chunk memory.
struct ItabTable {
  explicit ItabTable(std::uint16_t fieldCount = 2, std::size_t memorySize = 4096)
      : memory(memorySize, 0), fields(fieldCount) {
    for (std::uint16_t i = 0; i < fieldCount; ++i) {
      fields[i] = ItabFieldDescriptor{0, 8, 0, 4, 4 * i, i};
    }
    table = ORVEX_ItabDescriptor{24, 0, nullptr, nullptr, nullptr, fields.data(), fieldCount, {}};
    shm = ORVEX_ShmDescriptor{7, 0, memory.data(), 0, memorySize, 3, 0};
    modify = ExecuteModifyParamData_v0_0{0, 0, &table, &shm};
    read = ExecuteReadParamData_v0_0{0, 0, &table, &shm};
  }
  // Places a chunk of `rows` rows at the start of the memory.
  T::Chunk place(std::uint32_t rows, bool complete) {
    T::ChunkLayout layout;
    layout.rows = rows;
    layout.complete = complete;
    layout.table = T::tableRows(rows);
    layout.strings = T::stringUnits(rows + 1);
    T::Chunk chunk = T::buildChunk(layout);
    std::memcpy(memory.data(), chunk.bytes.data(), chunk.bytes.size());
    return chunk;
  }

  Bytes memory;
  std::vector<ItabFieldDescriptor> fields;
  ORVEX_ItabDescriptor table{};
  ORVEX_ShmDescriptor shm{};
  ExecuteModifyParamData_v0_0 modify{};
  ExecuteReadParamData_v0_0 read{};
};

// The part word "kind:count:hex" of `kind` in request `index`; "" when none.
std::string itabPartWord(PreparedStatementFixture& f, std::size_t index, int kind) {
  const std::string prefix = std::to_string(kind) + ":";
  for (const std::string& word : f.request(index)) {
    if (word.rfind(prefix, 0) == 0) return word;
  }
  return "";
}
Bytes itabPartData(PreparedStatementFixture& f, std::size_t index, int kind) {
  const std::string word = itabPartWord(f, index, kind);
  return testing_support::unhex(word.substr(word.find(':', word.find(':') + 1) + 1));
}

Bytes itabRowCounts(std::size_t n) { return testing::rowCounts(std::vector<std::int32_t>(n, 1)); }

void prepareItabInsert(PreparedStatementFixture& f) {
  ASSERT_EQ(f.prepare("INSERT INTO T VALUES (?, ?)", prepareReply(2, 7, {})), ORVEX_OK)
      << f.errorText();
}

TEST(ItabExecute, RefusesBadRecordsAndStatements) {
  PreparedStatementFixture f;
  ItabTable t;
  EXPECT_EQ(f.s->executeItab(&t.modify, false), ORVEX_NOT_OK);  // not prepared
  EXPECT_EQ(f.s->error().getErrorCode(), -10210);
  prepareItabInsert(f);
  EXPECT_EQ(f.s->executeItab(nullptr, false), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->error().getErrorCode(), -10305);
  t.modify.minorVersion = 1;
  EXPECT_EQ(f.s->executeItab(&t.modify, false), ORVEX_NOT_OK);
  EXPECT_EQ(f.errorText(), "Unsupported protocol version: major=0, minor=1");
  t.modify.minorVersion = 0;
  t.modify.memory = nullptr;
  EXPECT_EQ(f.s->executeItab(&t.modify, false), ORVEX_NOT_OK);
  EXPECT_EQ(f.errorText(), "Invalid KTX parameter data");
  EXPECT_EQ(f.s->getItabWriter(), nullptr);

  PreparedStatementFixture call;
  ASSERT_EQ(call.prepare("CALL P()", prepareReply(8, 9, {})), ORVEX_OK);
  EXPECT_EQ(call.s->executeItab(&t.read, false), ORVEX_NOT_OK);
  EXPECT_EQ(call.errorText(),
            "Illegal function code (8): itab insert on a non insert prepared statement is not "
            "allowed");
}

TEST(ItabWriter, SendsATableInChunksAndTakesItsRowCounts) {
  PreparedStatementFixture f;
  prepareItabInsert(f);
  ItabTable t(3);
  ASSERT_EQ(f.s->executeItab(&t.modify, false), ORVEX_OK) << f.errorText();
  ItabWriter* w = f.s->getItabWriter();
  ASSERT_NE(w, nullptr);
  const std::size_t before = f.c.requests.size();
  std::vector<T::Chunk> sent;
  // The completing chunk's own rows count too (10 + 20 + 5).
  const std::uint32_t rows[] = {10, 20, 5};
  for (int i = 0; i < 3; ++i) {
    sent.push_back(t.place(rows[i], i == 2));
    f.c.replies.push_back(
        i < 2 ? ReplyBuilder(2).bytes()
              : ReplyBuilder(2).part(P::PartKind::ROWSAFFECTED, itabRowCounts(35), 35).bytes());
    ASSERT_EQ(w->write(), ORVEX_OK) << i << " " << f.errorText();
    if (i < 2) {
      EXPECT_EQ(f.s->getRowsAffected(), 0);
    }
  }
  EXPECT_EQ(f.s->getRowsAffected(), 35);
  // A table of 0 rows at its end: the counts of the chunks before it.
  t.place(4, false);
  f.c.replies.push_back(ReplyBuilder(2).bytes());
  ASSERT_EQ(w->write(), ORVEX_OK);
  t.place(0, true);
  f.c.replies.push_back(
      ReplyBuilder(2).part(P::PartKind::ROWSAFFECTED, itabRowCounts(4), 4).bytes());
  ASSERT_EQ(w->write(), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.s->getRowsAffected(), 4);
  ASSERT_EQ(f.c.requests.size(), before + 5);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::size_t r = before + static_cast<std::size_t>(i);
    EXPECT_EQ(f.request(r).at(0).substr(0, 7), i == 0 ? "type 78" : "type 80");
    EXPECT_EQ(itabPartWord(f, r, 60).empty(), i != 0);
    // The chunk part decodes to the chunk the memory held.
    const Bytes wire = itabPartData(f, r, 56);
    Bytes back(sent[i].bytes.size(), 0xEE);
    ASSERT_TRUE(Itab::unpackChunk(wire.data(), wire.size(), back.data(), back.size()).ok());
    EXPECT_EQ(back, sent[i].bytes);
  }
  // KTX REQUEST METADATA: 1, version 0.0, 88 + 16 x 3, the descriptors.
  const Bytes ktx = itabPartData(f, before, 60);
  ASSERT_EQ(ktx.size(), 152u);
  EXPECT_EQ(P::loadInt32(ktx.data()), 1);
  EXPECT_EQ(P::loadInt32(ktx.data() + 4), 0);
  EXPECT_EQ(P::loadInt64(ktx.data() + 8), 136);
  EXPECT_EQ(std::memcmp(ktx.data() + 16, &t.shm, 40), 0);
  EXPECT_EQ(std::memcmp(ktx.data() + 56, &t.table, 48), 0);
  EXPECT_EQ(std::memcmp(ktx.data() + 104, t.fields.data(), 48), 0);
}

TEST(ItabWriter, RowCountMismatchAndMissingCounts) {
  PreparedStatementFixture f;
  prepareItabInsert(f);
  ItabTable t;
  ASSERT_EQ(f.s->executeItab(&t.modify, false), ORVEX_OK);
  ItabWriter* w = f.s->getItabWriter();
  t.place(7, true);
  f.c.replies.push_back(
      ReplyBuilder(2).part(P::PartKind::ROWSAFFECTED, itabRowCounts(6), 6).bytes());
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);
  EXPECT_EQ(f.errorText(), "Internal Error: Invalid number of row counts returned (6, expected 7)");
  // The first request is sent again as such (the flag stays on this return).
  f.c.replies.push_back(ReplyBuilder(2).bytes());
  EXPECT_EQ(w->write(), ORVEX_OK);
  EXPECT_EQ(f.request(f.c.requests.size() - 1).at(0).substr(0, 7), "type 78");
}

TEST(ItabWriter, LocalOperationSendsNoChunk) {
  PreparedStatementFixture f;
  prepareItabInsert(f);
  ItabTable t;
  ASSERT_EQ(f.s->executeItab(&t.modify, true), ORVEX_OK);
  t.place(2, false);
  f.c.replies.push_back(ReplyBuilder(2).bytes());
  ASSERT_EQ(f.s->getItabWriter()->write(), ORVEX_OK);
  const std::size_t r = f.c.requests.size() - 1;
  EXPECT_TRUE(itabPartWord(f, r, 56).empty());
  EXPECT_EQ(P::loadInt32(itabPartData(f, r, 60).data()), 0);
}

TEST(ItabWriter, FailedExchangeCloseAndChunksBeyondTheMemory) {
  PreparedStatementFixture f;
  prepareItabInsert(f);
  ItabTable t;
  ASSERT_EQ(f.s->executeItab(&t.modify, false), ORVEX_OK);
  ItabWriter* w = f.s->getItabWriter();
  t.place(3, false);
  f.c.outcomes.push_back({ORVEX_NOT_OK, -10807});
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);
  f.c.replies.push_back(ReplyBuilder(2).bytes());
  EXPECT_EQ(w->write(), ORVEX_OK);
  const std::size_t r = f.c.requests.size() - 1;
  EXPECT_EQ(f.request(r).at(0).substr(0, 7), "type 80");
  EXPECT_TRUE(itabPartWord(f, r, 60).empty());

  // A header whose segment ends past shmSize is never read: nothing sent.
  const std::size_t sentBefore = f.c.requests.size();
  t.shm.shmSize = 64 + 72 - 1;  // the table segment of 3 rows ends at 136
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);
  EXPECT_EQ(f.errorText(), "Assertion in Itab processing : Data size exceeds shared memory size");
  t.shm.shmSize = 63;
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);
  EXPECT_EQ(f.c.requests.size(), sentBefore);

  w->close();
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);
  EXPECT_EQ(f.errorText(), "Invalid KTX parameter data");
  EXPECT_EQ(f.c.requests.size(), sentBefore);
}

// A reply of the reader: a result set id, the chunk, the KTX REPLY METADATA.
Bytes itabReply(const T::Chunk* chunk, int last, std::int32_t version = 0) {
  ReplyBuilder b(5);
  b.resultSetId(0x55);
  if (chunk != nullptr) b.part(P::PartKind::ITAB_RESULT_CHUNK, T::wireForm(*chunk), 0);
  if (last >= 0) {
    Bytes ktx(13, 0);
    std::memcpy(ktx.data(), &version, 4);
    ktx[12] = static_cast<std::uint8_t>(last);
    b.part(P::PartKind::KTX_REPLY_METADATA, ktx, 1);
  }
  return b.bytes();
}

T::Chunk itabResultChunk(std::uint32_t rows) {
  T::ChunkLayout layout;
  layout.rows = rows;
  layout.table = T::tableRows(rows);
  layout.box = Bytes(16, 0);
  return T::buildChunk(layout);
}

struct ItabReaderFixture {
  ItabReaderFixture() {
    EXPECT_EQ(f.prepare("SELECT * FROM T", prepareReply(5, 8, {})), ORVEX_OK) << f.errorText();
    EXPECT_EQ(f.s->executeItab(&t.read, false), ORVEX_OK) << f.errorText();
    r = f.s->getItabReader();
  }
  PreparedStatementFixture f;
  ItabTable t;
  ItabReader* r = nullptr;
};

TEST(ItabReader, ReadsChunksUntilTheLast) {
  ItabReaderFixture x;
  const T::Chunk first = itabResultChunk(4);
  const T::Chunk second = itabResultChunk(9);
  x.f.c.replies.push_back(itabReply(&first, 0));
  ASSERT_EQ(x.r->read(100), ORVEX_DATA_TRUNC) << x.f.errorText();
  EXPECT_EQ(Bytes(x.t.memory.begin(), x.t.memory.begin() + first.bytes.size()), first.bytes);
  EXPECT_EQ(x.f.s->getRowsAffected(), 4);
  const std::size_t execute = x.f.c.requests.size() - 1;
  EXPECT_EQ(x.f.request(execute).at(0).substr(0, 7), "type 78");
  EXPECT_EQ(itabPartWord(x.f, execute, 45), "45:1:64000000");  // FETCHSIZE
  EXPECT_EQ(P::loadInt32(itabPartData(x.f, execute, 60).data()), 1);

  x.f.c.replies.push_back(itabReply(&second, 1));
  ASSERT_EQ(x.r->read(100), ORVEX_OK) << x.f.errorText();
  EXPECT_EQ(Bytes(x.t.memory.begin(), x.t.memory.begin() + second.bytes.size()), second.bytes);
  const std::size_t fetch = x.f.c.requests.size() - 1;
  EXPECT_EQ(x.f.request(fetch).at(0).substr(0, 7), "type 79");
  EXPECT_EQ(itabPartWord(x.f, fetch, 13), "13:1:5500000000000000");

  EXPECT_EQ(x.r->read(100), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(x.f.c.requests.size(), fetch + 1);
  EXPECT_EQ(x.f.s->getRowsAffected(), 0);
  const std::size_t calls = x.f.c.calls.size();
  x.r->close();  // exhausted: nothing to close on the server
  EXPECT_EQ(x.f.c.calls.size(), calls);
}

// EXECUTE ITAB goes out with 0x2242 when the statement's prepare result
// holds no forced site (its prepare attribute 0xFF), else with 0x2442 (the
// force-routed bit in place of the hint-routed one).
TEST(ItabReader, AStatementPreparedForceRoutedExecutesWithTheForceRoutedFlags) {
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced);
    PreparedStatementFixture f;
    f.c.routedId = 4;
    if (forced)
      f.c.clientInfo.setProperty("FORCE_ROUTE_TO_SITE", "3", ORVEX_StringEncodingType::Ascii);
    ASSERT_EQ(f.prepare("SELECT * FROM T", prepareReply(5, 8, {})), ORVEX_OK) << f.errorText();
    EXPECT_EQ(f.s->getParseInfo()->prepareAttribute(), forced ? 3 : 0xFF);
    ItabTable t;
    ASSERT_EQ(f.s->executeItab(&t.read, false), ORVEX_OK) << f.errorText();
    const T::Chunk chunk = itabResultChunk(2);
    f.c.replies.push_back(itabReply(&chunk, 1));
    ASSERT_EQ(f.s->getItabReader()->read(100), ORVEX_OK) << f.errorText();
    const std::string& call = f.c.calls.back();
    EXPECT_NE(call.find("type 78 flags 0x" + std::string(forced ? "2442" : "2242")),
              std::string::npos)
        << call;
  }
}

// The partition information of a reply replaces the statement's tree; a
// reply without it leaves the tree as it is.
TEST(ItabReader, PartitionInformationOfAReplyReplacesTheTree) {
  ItabReaderFixture x;
  ASSERT_TRUE(x.f.s->getParseInfo()->partitioning().empty());
  const T::Chunk chunk = itabResultChunk(2);
  ReplyBuilder b(5);
  b.resultSetId(0x55);
  b.part(P::PartKind::ITAB_RESULT_CHUNK, T::wireForm(chunk), 0);
  b.part(P::PartKind::PARTITION_INFO,
         testing::PartitionInfoWriter(1).data({}, {testing::PartitionEntry(0, {3, 4})}), 1);
  Bytes ktx(13, 0);
  b.part(P::PartKind::KTX_REPLY_METADATA, ktx, 1);
  x.f.c.replies.push_back(b.bytes());
  ASSERT_EQ(x.r->read(100), ORVEX_DATA_TRUNC) << x.f.errorText();
  PartitioningTree& tree = x.f.s->getParseInfo()->partitioning();
  EXPECT_EQ(tree.rootMethod(), 1);
  EXPECT_EQ(x.f.s->getParseInfo()->locations().size(), 2u);
  x.f.c.replies.push_back(itabReply(&chunk, 1));
  ASSERT_EQ(x.r->read(100), ORVEX_OK) << x.f.errorText();
  EXPECT_EQ(tree.rootMethod(), 1);
}

TEST(ItabReader, EmptyLastChunkAndRepliesWithoutMetadata) {
  ItabReaderFixture empty;
  const T::Chunk none = itabResultChunk(0);
  T::ChunkLayout layout;  // no rows, no box, no strings
  const T::Chunk nothing = T::buildChunk(layout);
  empty.f.c.replies.push_back(itabReply(&nothing, 1));
  EXPECT_EQ(empty.r->read(10), ORVEX_NO_DATA_FOUND);

  ItabReaderFixture open;
  open.f.c.replies.push_back(itabReply(&none, -1));
  EXPECT_EQ(open.r->read(10), ORVEX_DATA_TRUNC);
  open.r->close();  // more to come: the result set is closed, once
  EXPECT_EQ(open.f.c.calls.back().rfind("closeCursor", 0), 0u) << open.f.c.calls.back();
  EXPECT_EQ(open.r->read(10), ORVEX_NOT_OK);
  EXPECT_EQ(open.f.errorText(), "Invalid KTX parameter data");
  const std::size_t calls = open.f.c.calls.size();
  open.f.s->dropItabTransfers();
  EXPECT_EQ(open.f.c.calls.size(), calls);
  EXPECT_EQ(open.f.s->getItabReader(), nullptr);
}

TEST(ItabReader, MalformedChunksAndVersionsFailWithoutAdvancing) {
  struct Case {
    const char* what;
    std::size_t memory;
    bool breakDecoder;
    std::int32_t version;
    const char* text;
  };
  const T::Chunk chunk = itabResultChunk(5);
  const Case cases[] = {
      {"one byte short of the chunk", chunk.bytes.size() - 1, false, 0,
       "Assertion in Itab processing : Data size exceeds shared memory size"},
      {"a broken table segment", 4096, true, 0,
       "Assertion in Itab processing : FillCompress::safelyDecompress assert at line 605"},
      {"another version", 4096, false, 0x10000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItabReaderFixture x;
    x.t.shm.shmSize = c.memory;
    Bytes reply = itabReply(&chunk, 1, c.version);
    if (c.breakDecoder) {
      // The table segment's first byte (its trailing count) follows the
      // part header, the int64 length, the metadata and the segment length.
      const Bytes wire = T::wireForm(chunk);
      const auto at = std::search(reply.begin(), reply.end(), wire.begin(), wire.end());
      ASSERT_NE(at, reply.end());
      *(at + 8 + 64 + 8) = 4;
    }
    x.f.c.replies.push_back(reply);
    EXPECT_EQ(x.r->read(10), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.errorText(), c.text);
    if (c.memory < chunk.bytes.size()) {
      EXPECT_EQ(x.t.memory, Bytes(4096, 0)) << "written before the checks";
    }
    // The state stays: the next read sends the query again.
    x.t.shm.shmSize = 4096;
    x.f.c.replies.push_back(itabReply(&chunk, 1));
    EXPECT_EQ(x.r->read(10), ORVEX_OK) << x.f.errorText();
    EXPECT_EQ(x.f.request(x.f.c.requests.size() - 1).at(0).substr(0, 7), "type 78");
  }
}

TEST(ItabReader, SendsTheQueryAgainAfterAReconnectOnly) {
  ItabReaderFixture x;
  const T::Chunk chunk = itabResultChunk(2);
  x.f.c.outcomes.push_back({ORVEX_NOT_OK, -10108});  // the session was connected anew
  x.f.c.replies.push_back(itabReply(nullptr, -1));
  x.f.c.replies.push_back(itabReply(&chunk, 0));
  const std::size_t before = x.f.c.requests.size();
  EXPECT_EQ(x.r->read(10), ORVEX_DATA_TRUNC) << x.f.errorText();
  ASSERT_EQ(x.f.c.requests.size(), before + 2);
  EXPECT_EQ(x.f.request(before + 1).at(0).substr(0, 7), "type 78");

  ItabReaderFixture failing;
  failing.f.c.outcomes.push_back({ORVEX_NOT_OK, -10807});
  const std::size_t sent = failing.f.c.requests.size();
  EXPECT_EQ(failing.r->read(10), ORVEX_NOT_OK);
  EXPECT_EQ(failing.f.c.requests.size(), sent + 1);
  EXPECT_EQ(failing.f.s->getRowStatus()[0], -2);  // ORVEX_EXECUTE_FAILED
}

// The reply of an EXECUTE ITAB whose LOB values are not all sent: the
// locator of each (bytes 0x55), and an empty chunk that is not the last.
Bytes locatorsReply(std::int32_t locators) {
  T::ChunkLayout empty;
  const T::Chunk chunk = T::buildChunk(empty);
  Bytes ktx(13, 0);
  return ReplyBuilder(5)
      .part(P::PartKind::WRITELOB_REPLY, Bytes(8 * static_cast<std::size_t>(locators), 0x55),
            locators)
      .resultSetId(0x55)
      .part(P::PartKind::ITAB_RESULT_CHUNK, T::wireForm(chunk), 0)
      .part(P::PartKind::KTX_REPLY_METADATA, ktx, 1)
      .bytes();
}

// A LOB parameter that does not fit the EXECUTE ITAB follows it in WRITELOB
// requests; one bound as a handle takes its pieces from the application.
TEST(ItabReader, LOBParametersAreCompletedAfterTheFirstReply) {
  constexpr std::uint8_t BLOB = 27;
  PreparedStatementFixture f;
  f.c.packets.packetSize = 8192;
  ASSERT_EQ(f.prepare("SELECT * FROM T WHERE B = ?", prepareReply(5, 8, {{BLOB}})), ORVEX_OK)
      << f.errorText();
  std::string value = testing::patternedBytes(20000, 7, 3);
  std::int64_t length = static_cast<std::int64_t>(value.size());
  ASSERT_EQ(
      f.s->bindParameter(1, ORVEX_HOSTTYPE_BINARY, value.data(), &length, length, 38, 32767, false),
      ORVEX_OK);
  ItabTable t;
  ASSERT_EQ(f.s->executeItab(&t.read, false), ORVEX_OK) << f.errorText();
  ItabReader* r = f.s->getItabReader();
  // Sent again after a reconnect: the values of the lost attempt are gone.
  f.c.outcomes.push_back({ORVEX_NOT_OK, -10108});
  f.c.replies.push_back(itabReply(nullptr, -1));
  f.c.replies.push_back(locatorsReply(1));
  for (int i = 0; i < 8; ++i) f.c.replies.push_back(ReplyBuilder(0).bytes());
  const std::size_t execute = f.c.requests.size() + 1;
  ASSERT_EQ(r->read(10), ORVEX_DATA_TRUNC) << f.errorText();
  EXPECT_EQ(f.request(execute).at(0).substr(0, 7), "type 78");
  // The data behind the row, then the pieces, the last one closing it.
  P::Part parameters = testing::partOf(f.c.requests[execute], 32);
  ASSERT_TRUE(parameters.isValid());
  const std::uint8_t* row = parameters.getData();
  ASSERT_EQ(row[1], 2);  // data included, more to come
  std::string sent(reinterpret_cast<const char*>(row + testing::load32(row + 6)),
                   testing::load32(row + 2));
  const std::vector<testing::WriteLOBEntry> entries =
      testing::writeLOBEntries(f, execute + 1, 0x55);
  ASSERT_GE(entries.size(), 2U);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].options, i + 1 == entries.size() ? 6 : 2) << i;
    sent += entries[i].data;
  }
  EXPECT_EQ(sent, value);
  // The result follows.
  f.c.replies.clear();
  const T::Chunk chunk = itabResultChunk(1);
  f.c.replies.push_back(itabReply(&chunk, 1));
  EXPECT_EQ(r->read(10), ORVEX_OK) << f.errorText();
  EXPECT_EQ(f.request(f.c.requests.size() - 1).at(0).substr(0, 7), "type 79");

  PreparedStatementFixture h;
  ASSERT_EQ(h.prepare("SELECT * FROM T WHERE B = ?", prepareReply(5, 8, {{BLOB}})), ORVEX_OK);
  Conversion::LOBVariable variable;
  ASSERT_EQ(h.s->bindParameter(1, ORVEX_HOSTTYPE_BLOB, &variable, nullptr, 16, 38, 32767, false),
            ORVEX_OK);
  ASSERT_EQ(h.s->executeItab(&t.read, false), ORVEX_OK) << h.errorText();
  h.c.replies.push_back(locatorsReply(1));
  ASSERT_EQ(h.s->getItabReader()->read(10), ORVEX_DATA_TRUNC) << h.errorText();
  ASSERT_NE(variable.handle, nullptr);
  const std::size_t before = h.c.requests.size();
  for (int i = 0; i < 2; ++i) h.c.replies.push_back(ReplyBuilder(0).bytes());
  std::int64_t three = 3;
  EXPECT_EQ(variable.handle->putData("abc", &three), ORVEX_OK) << h.errorText();
  EXPECT_EQ(variable.handle->close(), ORVEX_OK) << h.errorText();
  const std::vector<testing::WriteLOBEntry> pieces = testing::writeLOBEntries(h, before, 0x55);
  ASSERT_EQ(pieces.size(), 2U);
  EXPECT_EQ(pieces[0].options, 2);
  EXPECT_EQ(pieces[0].data, "abc");
  EXPECT_EQ(pieces[1].options, 6);
}

// A RESULTSETOPTIONS part after the reply's result set id gives the
// statement a result of the cached-view values; one before it is ignored.
TEST(ItabReader, CachedViewValuesOfAReplyBecomeAResult) {
  ItabReaderFixture x;
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO) |
                       traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO) |
                       traceLevelBits(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG));
  x.f.c.tracing = &runtime;
  const T::Chunk chunk = itabResultChunk(2);
  Bytes ktx(13, 0);
  ktx[12] = 1;
  x.f.c.replies.push_back(
      ReplyBuilder(5)
          .part(P::PartKind::RESULTSETOPTIONS, P::testing::bigIntOption(1, 30), 1)
          .resultSetId(0x55)
          .part(P::PartKind::RESULTSETOPTIONS,
                P::testing::concat(
                    {P::testing::bigIntOption(1, 60), P::testing::bigIntOption(2, 1700000000000)}),
                2)
          .part(P::PartKind::RESULTSETOPTIONS, P::testing::bigIntOption(2, 1), 1)
          .part(P::PartKind::ITAB_RESULT_CHUNK, T::wireForm(chunk), 0)
          .part(P::PartKind::KTX_REPLY_METADATA, ktx, 1)
          .bytes());
  EXPECT_EQ(x.r->read(10), ORVEX_OK) << x.f.errorText();
  x.f.c.tracing = nullptr;
  ASSERT_EQ(x.f.s->results().size(), 2u);
  const ResultSet::CachedView& view = x.f.s->results()[0]->getCachedView();
  EXPECT_TRUE(view.maxAgeSet && view.lastRefreshSet);
  EXPECT_EQ(view.maxAge, 60);
  EXPECT_EQ(view.lastRefresh, 1700000000000u);
  const ResultSet::CachedView& refreshed = x.f.s->results()[1]->getCachedView();
  EXPECT_FALSE(refreshed.maxAgeSet);
  EXPECT_EQ(refreshed.lastRefresh, 1u);
  const std::string text = context.text();
  EXPECT_NE(text.find("Missing ResultSetIDPart for ResultSetOptionPart, ignoring\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CACHED VIEW TIMESTAMP - MAXAGE: 60 / LASTREFRESHTS: 1700000000000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CACHED VIEW TIMESTAMP - MAXAGE: NOT SET / LASTREFRESHTS: 1\n"),
            std::string::npos)
      << text;
}

// After a failed hint-routed attempt the connection backs hint routing off
// and the query goes to the primary; after a fallback to the primary it
// goes there without a back-off; after a reconnect it is routed as before.
TEST(ItabReader, RetriesAfterRoutingFailuresGoWhereTheFailureSays) {
  struct Case {
    std::int32_t code;
    bool backOff;
    bool toPrimary;
  };
  const Case cases[] = {{-10710, true, true}, {-10712, false, true}, {-10108, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ItabReaderFixture x;
    const T::Chunk chunk = itabResultChunk(2);
    x.f.c.outcomes.push_back({ORVEX_NOT_OK, c.code});
    x.f.c.replies.push_back(itabReply(nullptr, -1));
    x.f.c.replies.push_back(itabReply(&chunk, 1));
    const std::size_t from = x.f.c.calls.size();
    EXPECT_EQ(x.r->read(10), ORVEX_OK) << x.f.errorText();
    const std::vector<std::string> calls(x.f.c.calls.begin() + static_cast<std::ptrdiff_t>(from),
                                         x.f.c.calls.end());
    const auto first = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
      return call.rfind("sqlaexecute", 0) == 0;
    });
    ASSERT_NE(first, calls.end());
    const std::vector<std::string> retry(first + 1, calls.end());
    EXPECT_EQ(std::count(retry.begin(), retry.end(), "backOffHintRouting"), c.backOff ? 1 : 0);
    EXPECT_EQ(std::count(retry.begin(), retry.end(), "primary"), c.toPrimary ? 1 : 0);
    EXPECT_EQ(
        std::count_if(retry.begin(), retry.end(),
                      [](const std::string& call) { return call.rfind("sqlaexecute", 0) == 0; }),
        1);
  }
}

// Client information still to be sent travels in the writer's request
// before the chunk: the request keeps room for it.
TEST(ItabWriter, ARequestKeepsRoomForPendingClientInformation) {
  PreparedStatementFixture f;
  f.c.packets.packetSize = 65536;
  f.c.scriptedPacketSize = 65536;
  prepareItabInsert(f);
  ItabTable t(2, 1 << 18);
  ASSERT_EQ(f.s->executeItab(&t.modify, false), ORVEX_OK);
  // A chunk larger than the packet, and 60,000 bytes of client information.
  t.place(4000, true);
  f.c.packets.addPhysical(1).clientInfoChanged = true;
  const std::string large(60000, 'x');
  f.c.packets.addClientInfo("APPLICATIONUSER", large.c_str());
  f.c.replies.push_back(
      ReplyBuilder(2).part(P::PartKind::ROWSAFFECTED, itabRowCounts(4000), 4000).bytes());
  ASSERT_EQ(f.s->getItabWriter()->write(), ORVEX_OK) << f.errorText();
  const std::vector<std::string> words = f.request(f.c.requests.size() - 1);
  EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                          [](const std::string& w) { return w.rfind("57:", 0) == 0; }));
  EXPECT_FALSE(itabPartWord(f, f.c.requests.size() - 1, 56).empty());
}

TEST(ItabTransfer, SqlTraceShowsEachChunkWithItsHeader) {
  ItabReaderFixture x;
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO));
  x.f.c.tracing = &runtime;
  const T::Chunk chunk = itabResultChunk(2);
  x.f.c.replies.push_back(itabReply(&chunk, 1));
  EXPECT_EQ(x.r->read(10), ORVEX_OK);

  PreparedStatementFixture w;
  prepareItabInsert(w);
  ItabTable t;
  ASSERT_EQ(w.s->executeItab(&t.modify, false), ORVEX_OK);
  t.place(3, false);
  w.c.replies.push_back(ReplyBuilder(2).bytes());
  w.c.tracing = &runtime;
  EXPECT_EQ(w.s->getItabWriter()->write(), ORVEX_OK);
  w.c.tracing = nullptr;
  x.f.c.tracing = nullptr;
  const std::string text = context.text();
  // The SQL text, then the time, then the reader's address.
  const std::size_t execute = text.find("\n::EXECUTE SELECT ITAB SELECT * FROM T ");
  ASSERT_NE(execute, std::string::npos) << text;
  EXPECT_NE(text.find(" [", execute + 38), std::string::npos) << text;
  EXPECT_NE(text.find("RECEIVED RESULTSET ID:RESULT[5500000000000000:"), std::string::npos) << text;
  EXPECT_NE(text.find("\n::EXECUTE ITAB WRITE WITH COMMIT INSERT INTO T VALUES (?, ?) "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("        HEADER: \n    ROWCNT:    2    BOX_COMPL: YES"), std::string::npos)
      << text;
  EXPECT_NE(text.find("ITAB INPUT CHUNK:\n    ROWCNT:    3    BOX_COMPL: NO     STR_COMPL: NO \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("        DATA:\n              0|03 00 00 00 00 00"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace ORVEX
