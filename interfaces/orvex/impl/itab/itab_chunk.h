// Internal-table chunks: one block of application memory holding a 64-byte
// header, the rest of a metadata area and up to three segments (table,
// box, string), and the wire form it travels in as the data of an ITAB
// chunk part (docs/wire-protocol.md, "Internal tables").
//
// Header (little-endian): uint32 ROWCNT | uint8 BOX_COMPL | uint8
// STR_COMPL | 2 bytes | then uint64 TAB_OFF, TAB_LEN, STR_OFF, STR_LEN,
// STR_TOTAL, BOX_OFF, BOX_LEN. Offsets count from the chunk's start; the
// metadata area is its first TAB_OFF bytes (the header among them).
//
// Wire form: int64 length of the rest | the metadata area (BOX_OFF and
// STR_OFF rewritten as if the segments followed each other) | for each
// segment of non-zero length, in the order table, box, string: int64
// encoded length and the encoded bytes (word encoding for table and box,
// short encoding for string; fill_compress.h).
//
// Bounds: encodeChunk reads only the chunk bytes its header names, which
// chunkLiesWithin checks against the memory the chunk sits in first;
// unpackChunk reads only the received bytes and writes only the
// destination's capacity, whatever the received header or lengths say.
// Pure; nothing allocates.
//
// The library orvex_itab (interfaces/orvex/impl/itab/) holds internal-table chunks: the chunk
// header and its trace form, the fill compression of the segments (word and short encodings, the
// bounds-checked decoders with their numbered checks), the wire form a chunk is sent in
// (encodeChunk, with the room it may take) and the unpacking of a received chunk into application
// memory, every length checked against the received bytes and the memory's size.
#pragma once

#include <cstdint>

namespace ORVEX::Itab {

inline constexpr std::uint64_t CHUNK_HEADER_SIZE = 64;

struct ChunkHeader {
  std::uint32_t rowCount = 0;
  std::uint8_t boxComplete = 0;
  std::uint8_t stringComplete = 0;
  std::uint64_t tableOffset = 0;
  std::uint64_t tableLength = 0;
  std::uint64_t stringOffset = 0;
  std::uint64_t stringLength = 0;
  std::uint64_t stringTotal = 0;
  std::uint64_t boxOffset = 0;
  std::uint64_t boxLength = 0;

  // The chunk completes its table: both completion flags set.
  bool completesTable() const noexcept { return boxComplete != 0 && stringComplete != 0; }
};

// The header in the first 64 bytes at `bytes`, and back.
ChunkHeader readChunkHeader(const std::uint8_t* bytes) noexcept;
void writeChunkHeader(const ChunkHeader& header, std::uint8_t* bytes) noexcept;

// ---- Sending ----

// True when the metadata area holds the header and every segment of
// non-zero length ends within the first `available` bytes of the chunk.
bool chunkLiesWithin(const ChunkHeader& header, std::uint64_t available) noexcept;
// The room the wire form after its int64 length may take, at most:
// s + b + t + TAB_OFF + t/1016 + b/1016 + (s/508 + 1 when s >= 3) + 36, for
// the table, box and string lengths t, b, s. Saturates at 2^64 - 1.
std::uint64_t maxEncodedChunkSize(const ChunkHeader& header) noexcept;
// Writes the wire form after its int64 length of the chunk at `chunk` into
// `destination` (maxEncodedChunkSize bytes); returns the bytes written.
// Requires chunkLiesWithin for the chunk's memory.
std::uint64_t encodeChunk(const std::uint8_t* chunk, const ChunkHeader& header,
                          std::uint8_t* destination) noexcept;

// ---- Receiving ----

// The failures of unpackChunk, as the reader reports them.
inline constexpr const char* INCOMPLETE_METADATA = "Incomplete metadata";
inline constexpr const char* DATA_EXCEEDS_SHM = "Data size exceeds shared memory size";
inline constexpr const char* EXCESS_METADATA = "Excess metadata";
inline constexpr const char* INCOMPLETE_TABLE_SIZE = "Incomplete table segment size";
inline constexpr const char* INCOMPLETE_TABLE = "Incomplete compressed table segment";
inline constexpr const char* INCOMPLETE_BOX_SIZE = "Incomplete box segment size";
inline constexpr const char* INCOMPLETE_BOX = "Incomplete compressed box segment";
inline constexpr const char* INCOMPLETE_STRING_SIZE = "Incomplete string segment size";
inline constexpr const char* INCOMPLETE_STRING = "Incomplete compressed string segment";
inline constexpr const char* MALFORMED_STRING = "Malformed compressed string segment";

struct UnpackResult {
  const char* failure = nullptr;       // null: unpacked (or a decoder failure below)
  std::int32_t decompressFailure = 0;  // the word decoder's failure number
  std::int64_t declaredLength = 0;     // the part's int64 length, as received
  std::uint64_t requiredSize = 0;      // the destination bytes the header spans

  bool ok() const noexcept { return failure == nullptr && decompressFailure == 0; }
};

// Unpacks the ITAB chunk part data at `data` (`length` bytes: the int64
// length, then the chunk up to the end of the data) into `destination`
// (`capacity` bytes): the metadata area copied with BOX_OFF and STR_OFF
// rounded up to multiples of 8, each segment decoded at its offset. A
// metadata area shorter than the header is refused as incomplete; a header
// that spans more than `capacity` fails before anything is written; on a
// later failure what was written stays.
UnpackResult unpackChunk(const std::uint8_t* data, std::uint64_t length, std::uint8_t* destination,
                         std::uint64_t capacity) noexcept;

}  // namespace ORVEX::Itab
