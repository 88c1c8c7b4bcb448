// Internal-table chunks: tables written into their wire form and unpacked
// again at several chunk sizes and layouts, the offsets the wire form
// rewrites and the reader rounds, the bound the writer reserves, the trace
// form of the header, and a table of malformed chunks, each unpacked into
// a destination of exactly its capacity.
#include "interfaces/orvex/impl/itab/itab_chunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "interfaces/orvex/impl/itab/chunk_header_trace.h"
#include "interfaces/orvex/impl/itab/fill_compress.h"
#include "interfaces/orvex/impl/itab/testing/chunk_builder.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"

namespace ORVEX::Itab {
namespace {

using testing::buildChunk;
using testing::Bytes;
using testing::Chunk;
using testing::ChunkLayout;
using testing::wireForm;

void put64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t get64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

TEST(ItabChunk, TablesComeBackWholeAtEveryChunkSize) {
  for (const std::uint32_t rows : {0u, 1u, 7u, 254u, 1000u, 5000u}) {
    for (const std::uint64_t metadata : {64u, 120u}) {
      SCOPED_TRACE(std::to_string(rows) + " rows, metadata " + std::to_string(metadata));
      ChunkLayout layout;
      layout.rows = rows;
      layout.metadata = metadata;
      layout.table = testing::tableRows(rows);
      layout.box = Bytes(rows % 3 == 0 ? 0 : 40 + rows, 0);
      if (!layout.box.empty()) layout.box[3] = 0x7F;
      layout.strings = testing::stringUnits(rows / 2 + 3);
      const Chunk chunk = buildChunk(layout);
      ASSERT_TRUE(chunkLiesWithin(chunk.header, chunk.bytes.size()));
      const Bytes wire = wireForm(chunk);
      EXPECT_LE(wire.size() - 8, maxEncodedChunkSize(chunk.header));
      EXPECT_EQ(get64(wire, 0), wire.size() - 8);
      Bytes destination(chunk.bytes.size(), 0xEE);  // the gaps are never sent
      const UnpackResult r =
          unpackChunk(wire.data(), wire.size(), destination.data(), destination.size());
      ASSERT_TRUE(r.ok()) << (r.failure ? r.failure : "") << " " << r.decompressFailure;
      EXPECT_EQ(r.requiredSize, chunk.bytes.size());
      EXPECT_EQ(destination, chunk.bytes);
    }
  }
}

TEST(ItabChunk, SegmentsAnywhereInMemoryArriveOneAfterTheOther) {
  ChunkLayout layout;
  layout.rows = 3;
  layout.table = testing::tableRows(3);  // 72 bytes at 64
  layout.box = Bytes(28, 0x20);
  layout.strings = testing::stringUnits(9);
  layout.stringOffset = 200;  // string, then box, far behind the table
  layout.boxOffset = 304;
  const Chunk chunk = buildChunk(layout);
  const Bytes wire = wireForm(chunk);
  // The sent metadata: the box right behind the table, the strings behind it.
  EXPECT_EQ(get64(wire, 8 + 48), 136u);
  EXPECT_EQ(get64(wire, 8 + 24), 164u);
  Bytes destination(400, 0);
  ASSERT_TRUE(unpackChunk(wire.data(), wire.size(), destination.data(), destination.size()).ok());
  const ChunkHeader h = readChunkHeader(destination.data());
  EXPECT_EQ(h.boxOffset, 136u);
  EXPECT_EQ(h.stringOffset, 168u);  // 164 rounded up to a multiple of 8
  EXPECT_EQ(Bytes(destination.begin() + 64, destination.begin() + 136), layout.table);
  EXPECT_EQ(Bytes(destination.begin() + 136, destination.begin() + 164), layout.box);
  EXPECT_EQ(Bytes(destination.begin() + 168, destination.begin() + 186), layout.strings);
}

TEST(ItabChunk, ReceivedBoxOffsetIsRoundedUp) {
  ChunkLayout layout;
  layout.table = Bytes(937, 0x31);  // ends at 1,001
  layout.box = {1, 2, 3, 4};
  layout.boxOffset = 1001;
  const Bytes wire = wireForm(buildChunk(layout));
  EXPECT_EQ(get64(wire, 8 + 48), 1001u);
  Bytes destination(1012, 0);
  ASSERT_TRUE(unpackChunk(wire.data(), wire.size(), destination.data(), destination.size()).ok());
  EXPECT_EQ(readChunkHeader(destination.data()).boxOffset, 1008u);
  EXPECT_EQ(Bytes(destination.begin() + 1008, destination.end()), layout.box);
}

TEST(ItabChunk, OddStringSegmentLosesItsLastByte) {
  ChunkLayout layout;
  layout.strings = {'a', 0, 'b', 0, 'c'};
  const Bytes wire = wireForm(buildChunk(layout));
  Bytes destination(69, 0xEE);
  ASSERT_TRUE(unpackChunk(wire.data(), wire.size(), destination.data(), destination.size()).ok());
  EXPECT_EQ(Bytes(destination.begin() + 64, destination.end()), (Bytes{'a', 0, 'b', 0, 0xEE}));
}

TEST(ItabChunk, ChunkMustLieWithinItsMemory) {
  ChunkHeader h;
  h.tableOffset = 64;
  h.tableLength = 36;
  EXPECT_TRUE(chunkLiesWithin(h, 100));
  EXPECT_FALSE(chunkLiesWithin(h, 99));
  h.tableOffset = 63;  // the metadata area holds the header
  h.tableLength = 0;
  EXPECT_FALSE(chunkLiesWithin(h, 100));
  h.tableOffset = 64;
  h.boxOffset = ~std::uint64_t{0} - 2;
  h.boxLength = 4;
  EXPECT_FALSE(chunkLiesWithin(h, ~std::uint64_t{0}));
  h.boxLength = 0;  // an absent segment's offset is not read
  EXPECT_TRUE(chunkLiesWithin(h, 64));
  h.stringOffset = 1u << 31;
  h.stringLength = ~std::uint64_t{0};
  EXPECT_FALSE(chunkLiesWithin(h, ~std::uint64_t{0}));
  h.tableLength = ~std::uint64_t{0};
  EXPECT_EQ(maxEncodedChunkSize(h), ~std::uint64_t{0});
}

TEST(ItabChunk, TraceFormOfTheHeader) {
  ChunkHeader h;
  h.rowCount = 7;
  h.boxComplete = 1;
  h.tableOffset = 64;
  h.tableLength = 168;
  h.stringTotal = 12;
  h.boxOffset = 232;
  h.boxLength = 8;
  ORVEX::testing::CapturedStream out;
  printChunkHeader(out.out(), h);
  EXPECT_EQ(out.text(),
            "    ROWCNT:    7    BOX_COMPL: YES    STR_COMPL: NO \n"
            "    TAB_OFF:   64    TAB_LEN:   168\n"
            "    STR_OFF:   0    STR_LEN:   0    STR_TOTAL: 12\n"
            "    BOX OFF:   232    BOX_LEN:   8\n");
}

// One malformation of a valid wire form and how unpacking ends.
struct Malformed {
  const char* name;
  std::function<void(Bytes& wire, std::uint64_t& capacity)> apply;
  const char* failure;
  std::int32_t decompressFailure;
};

TEST(ItabChunk, MalformedChunksFailAndStayInBounds) {
  ChunkLayout layout;
  layout.rows = 2;
  layout.table = testing::tableRows(2);  // 48 bytes at 64
  layout.box = {9, 9, 9, 9, 0, 0, 0, 0};
  layout.strings = {'a', 0, 'b', 0, 'c', 0};  // 00 02 61 62 63 00
  const Chunk chunk = buildChunk(layout);
  const Bytes valid = wireForm(chunk);
  const std::size_t table = 8 + 64;  // the table's length field
  const std::size_t box = table + 8 + get64(valid, table);
  const std::size_t strings = box + 8 + get64(valid, box);
  ASSERT_EQ(strings + 8 + 6, valid.size());
  constexpr std::uint64_t HUGE_VALUE = ~std::uint64_t{0};
  const auto cut = [](std::size_t n) { return [n](Bytes& w, std::uint64_t&) { w.resize(n); }; };
  const auto field = [](std::size_t at, std::uint64_t v) {
    return [at, v](Bytes& w, std::uint64_t&) { put64(w, at, v); };
  };
  const Malformed rows[] = {
      {"no_length_field", cut(5), INCOMPLETE_METADATA, 0},
      {"shorter_than_header", cut(8 + 63), INCOMPLETE_METADATA, 0},
      {"metadata_below_header", field(8 + 8, 63), INCOMPLETE_METADATA, 0},
      {"metadata_past_chunk",
       [&](Bytes& w, std::uint64_t& c) {
         put64(w, 8 + 8, w.size());
         put64(w, 8 + 16, 0);
         c = 4096;
       },
       INCOMPLETE_METADATA, 0},
      {"one_byte_above_capacity", [](Bytes&, std::uint64_t& c) { --c; }, DATA_EXCEEDS_SHM, 0},
      {"table_length_huge", field(8 + 16, HUGE_VALUE), DATA_EXCEEDS_SHM, 0},
      {"box_offset_near_end", field(8 + 48, HUGE_VALUE - 2), DATA_EXCEEDS_SHM, 0},
      {"string_end_wraps",
       [](Bytes& w, std::uint64_t&) {
         put64(w, 8 + 24, std::uint64_t{1} << 63);
         put64(w, 8 + 32, std::uint64_t{1} << 63);
       },
       DATA_EXCEEDS_SHM, 0},
      {"table_size_cut", cut(table + 4), INCOMPLETE_TABLE_SIZE, 0},
      {"table_bytes_past_chunk", field(table, valid.size()), INCOMPLETE_TABLE, 0},
      {"table_length_negative", field(table, std::uint64_t{1} << 63), INCOMPLETE_TABLE, 0},
      {"table_length_zero_at_end",
       [&](Bytes& w, std::uint64_t&) {
         w.resize(table + 8);
         put64(w, table, 0);
       },
       nullptr, FillCompress::SOURCE_EMPTY},
      {"table_trailing_count_4", [&](Bytes& w, std::uint64_t&) { w[table + 8] = 4; }, nullptr,
       FillCompress::TRAILING_COUNT_TOO_LARGE},
      {"box_size_cut", cut(box + 7), INCOMPLETE_BOX_SIZE, 0},
      {"box_bytes_past_chunk", field(box, HUGE_VALUE - 4), INCOMPLETE_BOX, 0},
      {"string_size_is_last", cut(strings + 8), INCOMPLETE_STRING_SIZE, 0},
      {"string_bytes_past_chunk", field(strings, 7), INCOMPLETE_STRING, 0},
      {"table_run_past_capacity",  // a literal word, then a run of 255 zero words
       [&](Bytes& w, std::uint64_t&) {
         w.resize(table + 8);
         put64(w, table, 8);
         w.insert(w.end(), {0x00, 0x01, 0x41, 0x42, 0x43, 0x44, 0xFF, 0x00});
       },
       nullptr, FillCompress::RUN_DOES_NOT_FIT},
      {"box_length_zero", field(box, 0), nullptr, FillCompress::SOURCE_EMPTY},
      {"box_trailing_count_4", [&](Bytes& w, std::uint64_t&) { w[box + 8] = 4; }, nullptr,
       FillCompress::TRAILING_COUNT_TOO_LARGE},
      {"string_run_length_0", [&](Bytes& w, std::uint64_t&) { w[strings + 9] = 0; },
       MALFORMED_STRING, 0},
      {"string_run_past_bytes", [&](Bytes& w, std::uint64_t&) { w[strings + 9] = 5; },
       MALFORMED_STRING, 0},
      {"string_run_past_capacity",  // 4 units where 3 fit
       [&](Bytes& w, std::uint64_t&) { w[strings + 9] = 4; }, MALFORMED_STRING, 0},
  };
  for (const Malformed& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes wire = valid;
    std::uint64_t capacity = chunk.bytes.size();
    row.apply(wire, capacity);
    Bytes destination(capacity, 0xEE);
    const UnpackResult r = unpackChunk(wire.data(), wire.size(), destination.data(), capacity);
    EXPECT_FALSE(r.ok());
    EXPECT_STREQ(r.failure, row.failure);
    EXPECT_EQ(r.decompressFailure, row.decompressFailure);
    if (row.failure == DATA_EXCEEDS_SHM || row.failure == INCOMPLETE_METADATA) {
      EXPECT_EQ(destination, Bytes(capacity, 0xEE)) << "written before the checks";
    }
  }
  // The string run of 4 units fits one unit more of capacity.
  Bytes wire = valid;
  wire[strings + 9] = 4;
  Bytes destination(chunk.bytes.size() + 2, 0xEE);
  EXPECT_TRUE(unpackChunk(wire.data(), wire.size(), destination.data(), destination.size()).ok());
  EXPECT_EQ(Bytes(destination.end() - 8, destination.end()), (Bytes{'a', 0, 'b', 0, 'c', 0, 0, 0}));
}

}  // namespace
}  // namespace ORVEX::Itab
