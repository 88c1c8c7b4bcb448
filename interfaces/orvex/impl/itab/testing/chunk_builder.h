// Test support for internal-table chunks: a chunk laid out in memory from
// its segments (table rows, box data, string units, at offsets the test
// chooses or one after the other on 8-byte bounds), its wire form as the
// data of an ITAB chunk part, and tables of a few fields with zero and
// blank filler, as applications send them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interfaces/orvex/impl/itab/itab_chunk.h"

namespace ORVEX::Itab::testing {

using Bytes = std::vector<std::uint8_t>;

struct ChunkLayout {
  std::uint32_t rows = 0;
  bool complete = true;
  std::uint64_t metadata = CHUNK_HEADER_SIZE;  // TAB_OFF
  Bytes table;
  Bytes box;
  Bytes strings;
  // 0: after the previous segment on an 8-byte bound.
  std::uint64_t boxOffset = 0;
  std::uint64_t stringOffset = 0;
};

inline std::uint64_t roundUp8(std::uint64_t v) { return (v + 7) & ~std::uint64_t{7}; }

// The chunk's bytes and its header.
struct Chunk {
  Bytes bytes;
  ChunkHeader header;
};

inline Chunk buildChunk(const ChunkLayout& l) {
  Chunk c;
  ChunkHeader& h = c.header;
  h.rowCount = l.rows;
  h.boxComplete = l.complete ? 1 : 0;
  h.stringComplete = l.complete ? 1 : 0;
  h.tableOffset = l.metadata;
  h.tableLength = l.table.size();
  h.boxLength = l.box.size();
  h.boxOffset = l.box.empty()      ? 0
                : l.boxOffset != 0 ? l.boxOffset
                                   : roundUp8(h.tableOffset + h.tableLength);
  h.stringLength = l.strings.size();
  h.stringTotal = l.strings.size();
  const std::uint64_t afterBox =
      l.box.empty() ? h.tableOffset + h.tableLength : h.boxOffset + h.boxLength;
  h.stringOffset = l.strings.empty()     ? 0
                   : l.stringOffset != 0 ? l.stringOffset
                                         : roundUp8(afterBox);
  std::uint64_t size = std::max<std::uint64_t>(h.tableOffset + h.tableLength, afterBox);
  size = std::max(size, h.stringOffset + h.stringLength);
  c.bytes.assign(size, 0xEE);  // gaps that nothing sends
  writeChunkHeader(h, c.bytes.data());
  for (std::uint64_t i = CHUNK_HEADER_SIZE; i < h.tableOffset; ++i) {
    c.bytes[i] = static_cast<std::uint8_t>(i);  // metadata after the header
  }
  std::copy(l.table.begin(), l.table.end(), c.bytes.begin() + h.tableOffset);
  std::copy(l.box.begin(), l.box.end(), c.bytes.begin() + h.boxOffset);
  std::copy(l.strings.begin(), l.strings.end(), c.bytes.begin() + h.stringOffset);
  return c;
}

// The data of the ITAB chunk part: the int64 length and the wire form.
inline Bytes wireForm(const Chunk& c) {
  Bytes out(8 + maxEncodedChunkSize(c.header));
  const std::uint64_t n = encodeChunk(c.bytes.data(), c.header, out.data() + 8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  out.resize(8 + n);
  return out;
}

// `rows` rows of 24 bytes: an int32 key, a 12-byte character field padded
// with blanks (UCS-2 units), 8 bytes of zeros but now and then a value.
inline Bytes tableRows(std::uint32_t rows) {
  Bytes out;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<std::uint8_t>((r * 2654435761u) >> (8 * i)));
    const char name[] = {'n', static_cast<char>('a' + r % 26)};
    for (int u = 0; u < 6; ++u) {
      out.push_back(u < 2 ? static_cast<std::uint8_t>(name[u]) : 0x20);
      out.push_back(0);
    }
    for (int i = 0; i < 8; ++i)
      out.push_back(r % 7 == 0 && i == 0 ? static_cast<std::uint8_t>(r) : 0);
  }
  return out;
}

// `units` UCS-2 units of text, mostly ASCII with a wide character now and then.
inline Bytes stringUnits(std::uint32_t units) {
  Bytes out;
  for (std::uint32_t u = 0; u < units; ++u) {
    const std::uint16_t v = u % 37 == 5 ? static_cast<std::uint16_t>(0x4E00 + u) : 'a' + u % 26;
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

}  // namespace ORVEX::Itab::testing
