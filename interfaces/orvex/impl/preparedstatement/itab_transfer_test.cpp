// The internal-table writer and reader against the recording connection:
// executeItab's checks, the writer's requests (EXECUTE ITAB, then INSERT
// NEXT ITAB; the KTX REQUEST METADATA once; the chunk in its wire form
// unless the operation is local; the row counts of a completed table) and
// its refusals, and the reader's requests and replies (chunks unpacked into
// the memory, DATA_TRUNC / OK / NO_DATA_FOUND, malformed chunks, the KTX
// REPLY METADATA version and last-chunk flag, close, the resend after a
// reconnect) and the chunks in the SQL trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/itab/itab_chunk.h"
#include "interfaces/orvex/impl/itab/testing/chunk_builder.h"
#include "interfaces/orvex/impl/partitioning/testing/partition_info_writer.h"
#include "interfaces/orvex/impl/preparedstatement/itab_reader.h"
#include "interfaces/orvex/impl/preparedstatement/itab_writer.h"
#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"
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
  EXPECT_NE(text.find("\n::EXECUTE SELECT ITAB ["), std::string::npos) << text;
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
