#include "interfaces/orvex/impl/itab/fill_compress.h"

#include <cstring>

namespace ORVEX::FillCompress {

namespace {

constexpr std::uint8_t FULL_BLOCK = 255;
constexpr std::uint32_t BLOCK_UNITS = 254;
constexpr std::uint32_t MAX_WORD_RUN = 255;
constexpr std::uint32_t MAX_SHORT_RUN = 253;
constexpr std::uint64_t WORD_BLOCK_BYTES = BLOCK_UNITS * 4;   // 1,016
constexpr std::uint64_t SHORT_BLOCK_BYTES = BLOCK_UNITS * 2;  // 508

std::uint16_t unitAt(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The filler code of a word (0 to 3), or -1 when it is not filler.
int fillerCode(const std::uint8_t* word) noexcept {
  const std::uint16_t first = unitAt(word);
  const std::uint16_t second = unitAt(word + 2);
  if ((first != 0 && first != 0x20) || (second != 0 && second != 0x20)) return -1;
  return (first == 0x20 ? 1 : 0) | (second == 0x20 ? 2 : 0);
}

// The filler word of a code, as its 4 bytes.
void writeFiller(std::uint8_t* to, std::uint8_t code) noexcept {
  to[0] = (code & 1) != 0 ? 0x20 : 0;
  to[1] = 0;
  to[2] = (code & 2) != 0 ? 0x20 : 0;
  to[3] = 0;
}

// Before a literal: a group that holds a full block of 254 units marks it
// (255) and continues under a new count byte.
void startBlockWhenFull(std::uint8_t* destination, std::uint64_t& countAt, std::uint32_t& counter,
                        std::uint64_t& out) noexcept {
  if (counter != BLOCK_UNITS) return;
  destination[countAt] = FULL_BLOCK;
  countAt = out++;
  counter = 0;
}

// At the end: the open group's count, or no count byte for an empty group.
// Returns the output length.
std::uint64_t closeLastGroup(std::uint8_t* destination, std::uint64_t countAt,
                             std::uint32_t counter, std::uint64_t out) noexcept {
  if (counter == 0) return countAt;
  destination[countAt] = static_cast<std::uint8_t>(counter);
  return out;
}

}  // namespace

std::uint64_t maxWordsEncodedSize(std::uint64_t length) noexcept {
  return length + length / WORD_BLOCK_BYTES + 2;
}

std::uint64_t maxShortsEncodedSize(std::uint64_t length) noexcept {
  return length < 2 ? 0 : length + length / SHORT_BLOCK_BYTES + 2;
}

std::uint64_t compressWords(const std::uint8_t* source, std::uint64_t length,
                            std::uint8_t* destination) noexcept {
  const std::uint64_t words = length / 4;
  const auto trailing = static_cast<std::uint8_t>(length % 4);
  std::uint64_t out = 0;
  destination[out++] = trailing;
  std::uint64_t countAt = out++;
  std::uint32_t counter = 0;
  std::uint64_t i = 0;
  while (i < words) {
    const std::uint8_t* word = source + i * 4;
    const int code = fillerCode(word);
    if (code < 0) {
      startBlockWhenFull(destination, countAt, counter, out);
      std::memcpy(destination + out, word, 4);
      out += 4;
      ++counter;
      ++i;
      continue;
    }
    destination[countAt] = static_cast<std::uint8_t>(counter);
    std::uint32_t run = 1;
    while (run < MAX_WORD_RUN && i + run < words && std::memcmp(word + run * 4, word, 4) == 0) {
      ++run;
    }
    destination[out++] = static_cast<std::uint8_t>(run);
    destination[out++] = static_cast<std::uint8_t>(code);
    i += run;
    countAt = out++;
    counter = 0;
  }
  out = closeLastGroup(destination, countAt, counter, out);
  if (trailing > 0) std::memcpy(destination + out, source + words * 4, trailing);
  return out + trailing;
}

std::uint64_t compressShorts(const std::uint8_t* source, std::uint64_t length,
                             std::uint8_t* destination) noexcept {
  const std::uint64_t units = length / 2;
  if (units == 0) return 0;
  // The last whole unit: no step starts there, a run may take it second.
  const std::uint64_t heldBack = units - 1;
  std::uint64_t out = 0;
  std::uint64_t countAt = out++;
  std::uint32_t counter = 0;
  std::uint64_t position = 0;
  while (position < heldBack) {
    const std::uint16_t current = unitAt(source + position * 2);
    const std::uint16_t next = unitAt(source + position * 2 + 2);
    if (((current | next) & 0xFF80) != 0) {
      startBlockWhenFull(destination, countAt, counter, out);
      destination[out++] = source[position * 2];
      destination[out++] = source[position * 2 + 1];
      ++counter;
      ++position;
      continue;
    }
    destination[countAt] = static_cast<std::uint8_t>(counter);
    const std::uint64_t lengthAt = out++;
    destination[out++] = static_cast<std::uint8_t>(current);
    destination[out++] = static_cast<std::uint8_t>(next);
    std::uint32_t run = 2;
    position += 2;
    while (position < heldBack && run < MAX_SHORT_RUN && unitAt(source + position * 2) < 0x80) {
      destination[out++] = source[position * 2];
      ++run;
      ++position;
    }
    destination[lengthAt] = static_cast<std::uint8_t>(run);
    countAt = out++;
    counter = 0;
  }
  out = closeLastGroup(destination, countAt, counter, out);
  if (position == heldBack) {
    destination[out++] = source[heldBack * 2];
    destination[out++] = source[heldBack * 2 + 1];
  }
  return out;
}

std::uint64_t safelyDecompress(const std::uint8_t* source, std::uint64_t sourceLength,
                               std::uint8_t* destination, std::uint64_t capacity,
                               std::int32_t& failure) noexcept {
  std::uint64_t written = 0;
  auto fail = [&](std::int32_t number) noexcept {
    failure = number;
    return written;
  };
  if (source == nullptr) return fail(SOURCE_MISSING);
  if (sourceLength == 0) return fail(SOURCE_EMPTY);
  if (destination == nullptr) return fail(DESTINATION_MISSING);
  const std::uint8_t trailing = source[0];
  if (trailing > 3) return fail(TRAILING_COUNT_TOO_LARGE);
  const std::uint64_t groupsEnd = sourceLength >= trailing ? sourceLength - trailing : 0;
  std::uint64_t position = 1;
  while (position < groupsEnd) {
    std::uint8_t count = source[position++];
    while (count == FULL_BLOCK) {
      if (groupsEnd - position < WORD_BLOCK_BYTES + 1) return fail(FULL_BLOCK_PAST_GROUPS);
      if (capacity - written < WORD_BLOCK_BYTES) return fail(FULL_BLOCK_DOES_NOT_FIT);
      std::memcpy(destination + written, source + position, WORD_BLOCK_BYTES);
      written += WORD_BLOCK_BYTES;
      position += WORD_BLOCK_BYTES;
      count = source[position++];
    }
    if (count > 0) {
      const std::uint64_t bytes = std::uint64_t{count} * 4;
      if (groupsEnd - position < bytes) return fail(LITERALS_PAST_GROUPS);
      if (capacity - written < bytes) return fail(LITERALS_DO_NOT_FIT);
      std::memcpy(destination + written, source + position, bytes);
      written += bytes;
      position += bytes;
    }
    if (position >= groupsEnd) break;
    if (groupsEnd - position < 2) return fail(RUN_PAIR_PAST_GROUPS);
    const std::uint8_t run = source[position];
    const std::uint8_t code = source[position + 1];
    if (run == 0) return fail(RUN_LENGTH_ZERO);
    if (code > 3) return fail(FILLER_CODE_TOO_LARGE);
    if (capacity - written < std::uint64_t{run} * 4) return fail(RUN_DOES_NOT_FIT);
    for (std::uint32_t k = 0; k < run; ++k) {
      writeFiller(destination + written, code);
      written += 4;
    }
    position += 2;
  }
  if (trailing > 0) {
    if (position > sourceLength || sourceLength - position < trailing) {
      return fail(TRAILING_PAST_SOURCE);
    }
    if (capacity - written < trailing) return fail(TRAILING_DOES_NOT_FIT);
    std::memcpy(destination + written, source + position, trailing);
    written += trailing;
  }
  failure = 0;
  return written;
}

std::uint64_t decompressShorts(const std::uint8_t* source, std::uint64_t sourceLength,
                               std::uint8_t* destination, std::uint64_t capacity,
                               bool& ok) noexcept {
  std::uint64_t written = 0;
  std::uint64_t position = 0;
  ok = false;
  auto copy = [&](std::uint64_t bytes) noexcept {
    if (sourceLength - position < bytes || capacity - written < bytes) return false;
    if (bytes > 0) std::memcpy(destination + written, source + position, bytes);
    written += bytes;
    position += bytes;
    return true;
  };
  if (sourceLength > 0 && (source == nullptr || destination == nullptr)) return 0;
  while (sourceLength - position >= 3) {
    std::uint8_t count = source[position++];
    while (count == FULL_BLOCK) {
      if (!copy(SHORT_BLOCK_BYTES)) return written;
      if (position >= sourceLength) return written;
      count = source[position++];
    }
    if (!copy(std::uint64_t{count} * 2)) return written;
    if (sourceLength - position < 3) break;
    const std::uint8_t run = source[position++];
    if (run == 0 || sourceLength - position < run || capacity - written < std::uint64_t{run} * 2) {
      return written;
    }
    for (std::uint32_t k = 0; k < run; ++k) {
      destination[written++] = source[position++];
      destination[written++] = 0;
    }
  }
  if (position < sourceLength && !copy(2)) return written;
  ok = true;
  return written;
}

}  // namespace ORVEX::FillCompress
