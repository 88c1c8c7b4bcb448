// The window of a chunk of rows: where it lies for each kind and
// position, what maximum rows cut off, which positions it contains and
// how the current row moves in it; the copy's reuse, the reply buffer a
// large part or a lent buffer is read from, and the chunks without rows.
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"

#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::Bytes;
using testing::ResultSetFixture;

// `rows` rows of one INT column, the values 1, 2, ...
Bytes intRows(std::int32_t rows) {
  Bytes out;
  for (std::int32_t i = 1; i <= rows; ++i) {
    const Bytes f = P::testing::intField(i);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

struct ChunkFixture : ResultSetFixture {
  explicit ChunkFixture(std::uint8_t typeCode = ORVEX_SQLTYPE_INT)
      : info(fetchInfo(columns({P::testing::columnOf(typeCode, 10)}))) {}
  ~ChunkFixture() {
    for (FetchChunk* c : chunks) FetchChunk::destroy(c);
    info->~FetchInfo();
    zqtc::allocator::deallocate(allocator, info);
  }
  FetchChunk& chunk(std::int32_t kind, std::int64_t position, std::int32_t rows,
                    std::uint8_t attributes = 0, std::int64_t maxRows = 0, std::int64_t total = -1,
                    std::int32_t type = RESULT_SET_FORWARD_ONLY) {
    chunks.push_back(FetchChunk::create(owner, kind, position,
                                        rowsPart(intRows(rows), rows, attributes), 1, maxRows,
                                        total, nullptr, info, type));
    return *chunks.back();
  }
  FetchInfo* info;
  std::vector<FetchChunk*> chunks;
};

TEST(FetchChunk, WindowOfEachKindAndPosition) {
  struct Case {
    const char* what;
    std::int32_t kind;
    std::int64_t position;
    std::int32_t rows;
    std::uint8_t attributes;
    std::int64_t maxRows;
    std::int64_t total;
    std::int64_t start, end, size;
    bool first, last;
  };
  constexpr std::uint8_t LAST = P::PartAttributes::LAST_PACKET;
  const Case cases[] = {
      {"first rows", FetchChunk::FIRST_ROWS, 1, 32, 0, 0, -1, 1, 32, 32, true, false},
      {"first rows, the last packet", FetchChunk::FIRST_ROWS, 1, 5, LAST, 0, -1, 1, 5, 5, true,
       true},
      {"next rows", FetchChunk::NEXT_ROWS, 33, 10, 0, 0, -1, 33, 42, 10, false, false},
      {"from the end, total known", FetchChunk::ABSOLUTE_BACKWARD, -10, 10, LAST, 0, 100, 91, 100,
       10, false, true},
      {"from the end, total unknown", FetchChunk::ABSOLUTE_BACKWARD, -10, 10, 0, 0, -1, -10, -1, 10,
       false, true},
      {"max rows cut a forward chunk", FetchChunk::NEXT_ROWS, 41, 20, 0, 50, -1, 41, 50, 10, false,
       true},
      {"max rows leave a backward chunk", FetchChunk::ABSOLUTE_BACKWARD, -5, 5, 0, 3, -1, -5, -1, 5,
       false, true},
      {"absolute from row 1", FetchChunk::ABSOLUTE_FORWARD, 1, 4, 0, 0, -1, 1, 4, 4, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChunkFixture f;
    const FetchChunk& k = f.chunk(c.kind, c.position, c.rows, c.attributes, c.maxRows, c.total);
    EXPECT_EQ(k.getStartIndex(), c.start);
    EXPECT_EQ(k.getEndIndex(), c.end);
    EXPECT_EQ(k.getChunkSize(), c.size);
    EXPECT_EQ(k.isFirst(), c.first);
    EXPECT_EQ(k.isLast(), c.last);
    EXPECT_EQ(k.getCurrentOffset(), 0);
  }
}

TEST(FetchChunk, ContainsRowsOfEitherSignOnceTheTotalIsKnown) {
  ChunkFixture f;
  const FetchChunk& fromEnd = f.chunk(FetchChunk::ABSOLUTE_BACKWARD, -10, 10, 0, 0, -1);
  EXPECT_TRUE(fromEnd.containsRow(-10));
  EXPECT_TRUE(fromEnd.containsRow(-1));
  EXPECT_FALSE(fromEnd.containsRow(95));  // the total is not known
  FetchChunk& known = f.chunk(FetchChunk::ABSOLUTE_BACKWARD, -10, 10, 0, 0, -1);
  known.setRowsInResultSet(100);
  EXPECT_TRUE(known.containsRow(95));
  EXPECT_FALSE(known.containsRow(90));
  const FetchChunk& forward =
      f.chunk(FetchChunk::NEXT_ROWS, 91, 10, P::PartAttributes::LAST_PACKET);
  EXPECT_TRUE(forward.containsRow(-10));  // the last chunk counts from the end
  EXPECT_FALSE(forward.containsRow(-11));
  FetchChunk& middle = f.chunk(FetchChunk::NEXT_ROWS, 11, 10, 0, 0, 100);
  EXPECT_TRUE(middle.containsRow(-81));  // row 20
  EXPECT_FALSE(middle.containsRow(-80));
  EXPECT_FALSE(middle.containsRow(0));
}

TEST(FetchChunk, SetRowAndMoveStayInsideTheWindow) {
  ChunkFixture f;
  FetchChunk& k = f.chunk(FetchChunk::NEXT_ROWS, 11, 5, P::PartAttributes::LAST_PACKET);
  bool error = true;
  ASSERT_TRUE(k.setRow(13, error));
  EXPECT_FALSE(error);
  EXPECT_EQ(k.getCurrentOffset(), 2);
  EXPECT_EQ(k.getCurrentRowNumber(), 13);
  bool e2 = false;
  EXPECT_EQ(k.rowCursor().getColumnData(1, e2)[1], 3);  // the third value
  EXPECT_TRUE(k.move(0, error));
  EXPECT_EQ(k.getCurrentOffset(), 2);
  EXPECT_FALSE(k.move(3, error));  // past the end
  EXPECT_FALSE(error);
  EXPECT_FALSE(k.move(-3, error));  // before the start
  EXPECT_FALSE(error);
  EXPECT_EQ(k.getCurrentOffset(), 2);
  ASSERT_TRUE(k.setRow(-1, error));  // the last row of the last chunk
  EXPECT_EQ(k.getCurrentRowNumber(), 15);
  EXPECT_FALSE(k.setRow(16, error));
  EXPECT_FALSE(error);
  EXPECT_EQ(k.getCurrentOffset(), 4);
}

TEST(FetchChunk, TheServerClosesAForwardOnlyCursorWithoutLOBsAtItsLastPacket) {
  {
    ChunkFixture f;
    EXPECT_TRUE(
        f.chunk(FetchChunk::FIRST_ROWS, 1, 2, P::PartAttributes::LAST_PACKET).isClosedOnServer());
    EXPECT_FALSE(f.chunk(FetchChunk::FIRST_ROWS, 1, 2, 0).isClosedOnServer());
    EXPECT_FALSE(f.chunk(FetchChunk::FIRST_ROWS, 1, 2, P::PartAttributes::LAST_PACKET, 0, -1,
                         RESULT_SET_SCROLL_SENSITIVE)
                     .isClosedOnServer());
    EXPECT_TRUE(f.chunk(FetchChunk::FIRST_ROWS, 1, 2, P::PartAttributes::RESULTSET_CLOSED, 0, -1,
                        RESULT_SET_SCROLL_SENSITIVE)
                    .isClosedOnServer());
  }
  // A LOB column keeps the cursor open (its locators live with it). No LOB
  // translator is built, so the column stands as a plain translator here.
  ResultSetFixture f;
  auto* array = f.columns({P::testing::columnOf(ORVEX_SQLTYPE_INT, 10)});
  Conversion::ParameterMetaData blob;
  blob.typeCode = ORVEX_SQLTYPE_BLOB;
  const Conversion::TranslatorItem item(f.owner, f.translatorError, f.allocator,
                                        f.translatorSettings);
  void* block = zqtc::allocator::allocate(f.allocator, sizeof(Conversion::Translator));
  ASSERT_TRUE(array->addTranslator(
      Conversion::TranslatorRef(new (block) Conversion::Translator(2, blob, item),
                                Conversion::TranslatorDeleter(f.allocator))));
  FetchInfo* info = f.fetchInfo(array);
  EXPECT_TRUE(info->hasLOBColumns());
  const Bytes row = P::testing::concat({P::testing::intField(1), Bytes{1, 1}});
  FetchChunk* k = FetchChunk::create(f.owner, FetchChunk::FIRST_ROWS, 1,
                                     f.rowsPart(row, 1, P::PartAttributes::LAST_PACKET), 1, 0, -1,
                                     nullptr, info, RESULT_SET_FORWARD_ONLY);
  EXPECT_FALSE(k->isClosedOnServer());
  FetchChunk::destroy(k);
  info->~FetchInfo();
  zqtc::allocator::deallocate(f.allocator, info);
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

TEST(FetchChunk, ANewChunkReusesThePreviousCopyAndCountsWhatArrived) {
  ChunkFixture f;
  FetchChunk& first = f.chunk(FetchChunk::FIRST_ROWS, 1, 10);
  const std::size_t copy = first.resultData().getCopySize();
  EXPECT_EQ(f.owner.counters[ResultSetOwner::FETCHED_ROWS_COUNTER], 10u);
  EXPECT_EQ(f.owner.counters[ResultSetOwner::FETCHED_BYTES_COUNTER], 50u);
  const std::ptrdiff_t live = f.allocator.live_blocks();
  f.chunks.push_back(FetchChunk::create(f.owner, FetchChunk::NEXT_ROWS, 11,
                                        f.rowsPart(intRows(4), 4, 0), 1, 0, -1, &first, f.info,
                                        RESULT_SET_FORWARD_ONLY));
  FetchChunk& second = *f.chunks.back();
  EXPECT_EQ(f.allocator.live_blocks(), live + 1);  // the chunk object alone
  EXPECT_EQ(second.resultData().getCopySize(), copy);
  EXPECT_FALSE(first.hasRowData());
  bool error = false;
  ASSERT_TRUE(second.setRow(14, error));
  EXPECT_EQ(f.owner.counters[ResultSetOwner::FETCHED_ROWS_COUNTER], 14u);
}

// The last rows of a result are copied into the chunk's own block: one
// allocation, freed with the chunk, never handed on; a chunk that replaces
// it (a scrollable result moving back) makes a block of its own.
TEST(FetchChunk, TheLastRowsLieInTheChunksBlock) {
  ChunkFixture f;
  const std::ptrdiff_t before = f.allocator.live_blocks();
  FetchChunk& last = f.chunk(FetchChunk::FIRST_ROWS, 1, 3, P::PartAttributes::LAST_PACKET, 0, -1,
                             RESULT_SET_SCROLL_SENSITIVE);
  EXPECT_EQ(f.allocator.live_blocks(), before + 1);
  EXPECT_EQ(last.resultData().getCopySize(), 0u);
  bool error = false;
  ASSERT_TRUE(last.setRow(3, error));
  EXPECT_EQ(0, std::memcmp(last.resultData().getData(), intRows(3).data(), 15));
  f.chunks.push_back(FetchChunk::create(f.owner, FetchChunk::ABSOLUTE_FORWARD, 2,
                                        f.rowsPart(intRows(2), 2, 0), 1, 0, 3, &last, f.info,
                                        RESULT_SET_SCROLL_SENSITIVE));
  FetchChunk& again = *f.chunks.back();
  EXPECT_EQ(f.allocator.live_blocks(), before + 3);  // its object and its copy
  EXPECT_TRUE(last.hasRowData());
  ASSERT_TRUE(again.setRow(3, error));
  ASSERT_TRUE(last.setRow(1, error));
  FetchChunk::destroy(&last);
  f.chunks.erase(f.chunks.begin());
  EXPECT_EQ(f.allocator.live_blocks(), before + 2);
}

// A reply buffer the connection lent (its packet-size request buffer) is
// read from however little of it the part fills, and goes back to the
// connection when the chunk ends; a buffer of the reply's own only when the
// part fills half of it.
TEST(FetchChunk, APartFillingHalfItsReplyOrALentBufferIsReadFromTheReplyBufferASmallerOneIsCopied) {
  struct Case {
    const char* what;
    std::size_t capacity;  // of the reply buffer; the part takes 16 + 50 bytes
    bool lent;             // by the connection, else the reply's own
    bool taken;
  };
  const Case cases[] = {
      {"the part is the whole reply", 66, false, true},
      {"the part fills half the buffer", 132, false, true},
      {"the part fills less than half", 133, false, false},
      {"the part fills less than half of a lent buffer", 133, true, true},
      {"the part fills a sixteenth of a lent buffer", 16 * 66, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChunkFixture f;
    testing::FakePacketConnection lender(f.allocator);
    lender.packetSize = c.capacity;
    P::testing::PartBuffer rows(50, intRows(10), 10);
    rows.bytes[0] = P::partKindCode(P::PartKind::RESULTSET);
    auto* buffer = static_cast<std::uint8_t*>(zqtc::allocator::allocate(f.allocator, c.capacity));
    std::memcpy(buffer, rows.bytes.data(), 66);
    ReplyPacket reply;
    reply.assign(buffer, c.lent ? 66 : c.capacity, &f.allocator, c.lent ? &lender : nullptr,
                 c.lent ? c.capacity : 0, 1);
    const P::Part part(buffer, buffer + (c.lent ? 66 : c.capacity));
    f.chunks.push_back(FetchChunk::create(f.owner, FetchChunk::FIRST_ROWS, 1, part, 1, 0, -1,
                                          nullptr, f.info, RESULT_SET_FORWARD_ONLY, &reply));
    FetchChunk& k = *f.chunks.back();
    EXPECT_EQ(reply.getBuffer() == nullptr, c.taken);
    EXPECT_EQ(k.resultData().getHeader() == buffer, c.taken);
    EXPECT_EQ(k.resultData().holdsReply(), c.taken);
    // The reply is done with, as at the end of a fetch: a buffer it still
    // held is freed, one the chunk took lives on.
    reply.release();
    bool error = false;
    ASSERT_TRUE(k.setRow(10, error));
    EXPECT_EQ(0, std::memcmp(k.resultData().getData(), intRows(10).data(), 50));
    EXPECT_EQ(f.owner.counters[ResultSetOwner::FETCHED_ROWS_COUNTER], 10u);
    // A lent buffer goes back to the connection, whole, when the chunk ends.
    FetchChunk::destroy(&k);
    f.chunks.pop_back();
    if (c.lent) {
      EXPECT_EQ(lender.released, std::vector<std::uint64_t>{c.capacity});
      EXPECT_EQ(lender.cachedBuffer, buffer);
    }
  }
}

TEST(FetchChunk, APartWithoutRowsHasAWindowButNoRow) {
  ChunkFixture f;
  P::Part part = f.rowsPart(intRows(3), 3, 0);
  part.getHeader()[0] = P::partKindCode(P::PartKind::COLUMN_RESULT);
  f.chunks.push_back(FetchChunk::create(f.owner, FetchChunk::FIRST_ROWS, 1, part, 1, 0, -1, nullptr,
                                        f.info, RESULT_SET_FORWARD_ONLY));
  FetchChunk& k = *f.chunks.back();
  EXPECT_EQ(k.getEndIndex(), 3);
  EXPECT_FALSE(k.hasRowData());
  bool error = true;
  EXPECT_FALSE(k.setRow(1, error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(k.move(1, error));
  EXPECT_FALSE(error);
}

TEST(FetchChunk, NoMemoryGivesNoChunk) {
  ChunkFixture f;
  const P::Part part = f.rowsPart(intRows(2), 2, 0);
  for (std::size_t allowed : {0u, 1u}) {
    f.allocator.fail_after(allowed);
    EXPECT_EQ(FetchChunk::create(f.owner, FetchChunk::FIRST_ROWS, 1, part, 1, 0, -1, nullptr,
                                 f.info, RESULT_SET_FORWARD_ONLY),
              nullptr);
    f.allocator.stop_failing();
  }
}

}  // namespace
}  // namespace ORVEX
