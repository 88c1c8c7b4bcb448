#include "interfaces/orvex/impl/itab/itab_chunk.h"

#include <cstring>
#include <limits>

#include "interfaces/orvex/impl/itab/fill_compress.h"

namespace ORVEX::Itab {

namespace {

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t LENGTH_FIELD = 8;
constexpr std::size_t STR_OFF_AT = 24;
constexpr std::size_t BOX_OFF_AT = 48;

std::uint64_t load(const std::uint8_t* p, int bytes) noexcept {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void store(std::uint8_t* p, std::uint64_t v, int bytes) noexcept {
  for (int i = 0; i < bytes; ++i) {
    p[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

// a + b, or MAX when the sum does not fit.
std::uint64_t add(std::uint64_t a, std::uint64_t b) noexcept { return a > MAX - b ? MAX : a + b; }

// Whether offset + length fits and is at most `limit`.
bool endsWithin(std::uint64_t offset, std::uint64_t length, std::uint64_t limit) noexcept {
  return offset <= limit && length <= limit - offset;
}

// An int64 length field and `encode`d segment bytes.
template <class Encode>
std::uint64_t appendSegment(std::uint8_t* to, const std::uint8_t* segment, std::uint64_t length,
                            Encode encode) noexcept {
  const std::uint64_t n = encode(segment, length, to + LENGTH_FIELD);
  store(to, n, 8);
  return LENGTH_FIELD + n;
}

}  // namespace

ChunkHeader readChunkHeader(const std::uint8_t* bytes) noexcept {
  ChunkHeader h;
  h.rowCount = static_cast<std::uint32_t>(load(bytes, 4));
  h.boxComplete = bytes[4];
  h.stringComplete = bytes[5];
  h.tableOffset = load(bytes + 8, 8);
  h.tableLength = load(bytes + 16, 8);
  h.stringOffset = load(bytes + 24, 8);
  h.stringLength = load(bytes + 32, 8);
  h.stringTotal = load(bytes + 40, 8);
  h.boxOffset = load(bytes + 48, 8);
  h.boxLength = load(bytes + 56, 8);
  return h;
}

void writeChunkHeader(const ChunkHeader& h, std::uint8_t* bytes) noexcept {
  std::memset(bytes, 0, CHUNK_HEADER_SIZE);
  store(bytes, h.rowCount, 4);
  bytes[4] = h.boxComplete;
  bytes[5] = h.stringComplete;
  store(bytes + 8, h.tableOffset, 8);
  store(bytes + 16, h.tableLength, 8);
  store(bytes + 24, h.stringOffset, 8);
  store(bytes + 32, h.stringLength, 8);
  store(bytes + 40, h.stringTotal, 8);
  store(bytes + 48, h.boxOffset, 8);
  store(bytes + 56, h.boxLength, 8);
}

bool chunkLiesWithin(const ChunkHeader& h, std::uint64_t available) noexcept {
  if (h.tableOffset < CHUNK_HEADER_SIZE || h.tableOffset > available) return false;
  if (h.tableLength != 0 && !endsWithin(h.tableOffset, h.tableLength, available)) return false;
  if (h.boxLength != 0 && !endsWithin(h.boxOffset, h.boxLength, available)) return false;
  return h.stringLength == 0 || endsWithin(h.stringOffset, h.stringLength, available);
}

std::uint64_t maxEncodedChunkSize(const ChunkHeader& h) noexcept {
  const std::uint64_t t = h.tableLength;
  const std::uint64_t b = h.boxLength;
  const std::uint64_t s = h.stringLength;
  std::uint64_t size = add(add(add(s, b), t), h.tableOffset);
  size = add(add(size, t / 1016), b / 1016);
  if (s >= 3) size = add(size, s / 508 + 1);
  return add(size, 36);
}

std::uint64_t encodeChunk(const std::uint8_t* chunk, const ChunkHeader& h,
                          std::uint8_t* destination) noexcept {
  std::memcpy(destination, chunk, h.tableOffset);
  // The offsets the segments would have following each other.
  store(destination + BOX_OFF_AT, h.boxLength != 0 ? h.tableOffset + h.tableLength : 0, 8);
  store(destination + STR_OFF_AT,
        h.stringLength != 0 ? h.tableOffset + h.tableLength + h.boxLength : 0, 8);
  std::uint64_t out = h.tableOffset;
  if (h.tableLength != 0) {
    out += appendSegment(destination + out, chunk + h.tableOffset, h.tableLength,
                         FillCompress::compressWords);
  }
  if (h.boxLength != 0) {
    out += appendSegment(destination + out, chunk + h.boxOffset, h.boxLength,
                         FillCompress::compressWords);
  }
  if (h.stringLength != 0) {
    out += appendSegment(destination + out, chunk + h.stringOffset, h.stringLength,
                         FillCompress::compressShorts);
  }
  return out;
}

UnpackResult unpackChunk(const std::uint8_t* data, std::uint64_t length, std::uint8_t* destination,
                         std::uint64_t capacity) noexcept {
  UnpackResult result;
  if (data == nullptr || length < LENGTH_FIELD + CHUNK_HEADER_SIZE) {
    result.failure = INCOMPLETE_METADATA;
    return result;
  }
  result.declaredLength = static_cast<std::int64_t>(load(data, 8));
  const std::uint8_t* chunk = data + LENGTH_FIELD;
  const std::uint64_t chunkLength = length - LENGTH_FIELD;
  ChunkHeader h = readChunkHeader(chunk);
  // Offsets past the last multiple of 8 round to no room at all.
  h.boxOffset = h.boxOffset > MAX - 7 ? MAX : (h.boxOffset + 7) & ~std::uint64_t{7};
  h.stringOffset = h.stringOffset > MAX - 7 ? MAX : (h.stringOffset + 7) & ~std::uint64_t{7};
  std::uint64_t required = add(h.tableOffset, h.tableLength);
  const std::uint64_t boxEnd = add(h.boxOffset, h.boxLength);
  const std::uint64_t stringEnd = add(h.stringOffset, h.stringLength);
  if (boxEnd > required) required = boxEnd;
  if (stringEnd > required) required = stringEnd;
  result.requiredSize = required;
  if (required > capacity || destination == nullptr) {
    result.failure = DATA_EXCEEDS_SHM;
    return result;
  }
  // The metadata area holds the header, which the application reads back.
  if (chunkLength < h.tableOffset || h.tableOffset < CHUNK_HEADER_SIZE) {
    result.failure = INCOMPLETE_METADATA;
    return result;
  }
  if (h.tableOffset > capacity) {
    result.failure = EXCESS_METADATA;
    return result;
  }
  std::memcpy(destination, chunk, h.tableOffset);
  store(destination + BOX_OFF_AT, h.boxOffset, 8);
  store(destination + STR_OFF_AT, h.stringOffset, 8);

  std::uint64_t position = h.tableOffset;
  // One encoded segment at `position`: its length field and bytes must end
  // within the chunk (`spare` bytes more for the length field).
  auto segment = [&](const char* sizeFailure, const char* bytesFailure, std::uint64_t spare,
                     const std::uint8_t*& bytes, std::uint64_t& n) noexcept {
    if (!endsWithin(position, LENGTH_FIELD + spare, chunkLength)) {
      result.failure = sizeFailure;
      return false;
    }
    n = load(chunk + position, 8);
    position += LENGTH_FIELD;
    if (!endsWithin(position, n, chunkLength)) {
      result.failure = bytesFailure;
      return false;
    }
    bytes = chunk + position;
    position += n;
    return true;
  };
  const std::uint8_t* bytes = nullptr;
  std::uint64_t n = 0;
  if (h.tableLength != 0) {
    if (!segment(INCOMPLETE_TABLE_SIZE, INCOMPLETE_TABLE, 0, bytes, n)) return result;
    FillCompress::safelyDecompress(bytes, n, destination + h.tableOffset, capacity - h.tableOffset,
                                   result.decompressFailure);
    if (result.decompressFailure != 0) return result;
  }
  if (h.boxLength != 0) {
    if (!segment(INCOMPLETE_BOX_SIZE, INCOMPLETE_BOX, 0, bytes, n)) return result;
    FillCompress::safelyDecompress(bytes, n, destination + h.boxOffset, capacity - h.boxOffset,
                                   result.decompressFailure);
    if (result.decompressFailure != 0) return result;
  }
  if (h.stringLength != 0) {
    if (!segment(INCOMPLETE_STRING_SIZE, INCOMPLETE_STRING, 1, bytes, n)) return result;
    bool ok = false;
    FillCompress::decompressShorts(bytes, n, destination + h.stringOffset,
                                   capacity - h.stringOffset, ok);
    if (!ok) result.failure = MALFORMED_STRING;
  }
  return result;
}

}  // namespace ORVEX::Itab
