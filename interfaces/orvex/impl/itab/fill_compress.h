// The fill compression of internal-table chunk segments (the chunk itself:
// docs/wire-protocol.md, "Internal tables"): runs of zero and blank filler
// are removed, everything else is copied as it stands. Two encodings:
//
// * the word encoding (table and box segments), in 4-byte words of two
//   little-endian 16-bit units: a byte t (the trailing bytes, 0 to 3),
//   then groups of a count byte c and c literal words (255: 254 words and
//   another count byte of the same group), each group but the last
//   followed by a run pair (n 1..255, filler code 0..3: 0000 2000 0020
//   2020 as units), then the t trailing bytes raw;
// * the short encoding (string segments), in little-endian 16-bit units:
//   groups of a count byte and literal units (255 as above), each followed
//   by a run of n (2..253) units below 128, one byte each, when at least 3
//   encoded bytes remain; then optionally the last unit raw. An odd last
//   byte of the input is not encoded.
//
// The encoders never fail; the destination must hold the bound of
// maxWordsEncodedSize / maxShortsEncodedSize. The decoders read only the
// `sourceLength` bytes at `source` and write only the `capacity` bytes at
// `destination`, whatever the encoded bytes say. None allocates; pure, any
// thread may call.
#pragma once

#include <cstdint>

namespace ORVEX::FillCompress {

// The numbered checks of safelyDecompress (its failure numbers).
inline constexpr std::int32_t SOURCE_MISSING = 591;
inline constexpr std::int32_t SOURCE_EMPTY = 595;
inline constexpr std::int32_t DESTINATION_MISSING = 599;
inline constexpr std::int32_t TRAILING_COUNT_TOO_LARGE = 605;
inline constexpr std::int32_t FULL_BLOCK_PAST_GROUPS = 616;
inline constexpr std::int32_t FULL_BLOCK_DOES_NOT_FIT = 620;
inline constexpr std::int32_t LITERALS_PAST_GROUPS = 630;
inline constexpr std::int32_t LITERALS_DO_NOT_FIT = 634;
inline constexpr std::int32_t RUN_PAIR_PAST_GROUPS = 643;
inline constexpr std::int32_t RUN_LENGTH_ZERO = 648;
inline constexpr std::int32_t FILLER_CODE_TOO_LARGE = 665;
inline constexpr std::int32_t RUN_DOES_NOT_FIT = 669;
inline constexpr std::int32_t TRAILING_PAST_SOURCE = 684;
inline constexpr std::int32_t TRAILING_DOES_NOT_FIT = 688;

// The most bytes the encodings of `length` input bytes take.
std::uint64_t maxWordsEncodedSize(std::uint64_t length) noexcept;
std::uint64_t maxShortsEncodedSize(std::uint64_t length) noexcept;

// Writes the word encoding of the `length` bytes at `source`; returns the
// bytes written.
std::uint64_t compressWords(const std::uint8_t* source, std::uint64_t length,
                            std::uint8_t* destination) noexcept;
// Writes the short encoding; returns the bytes written (0 for an input of
// 0 or 1 byte).
std::uint64_t compressShorts(const std::uint8_t* source, std::uint64_t length,
                             std::uint8_t* destination) noexcept;

// Decodes a word encoding: returns the bytes written so far and sets
// `failure` to 0, or at the first failed check to its number (above); what
// was written before it stays.
std::uint64_t safelyDecompress(const std::uint8_t* source, std::uint64_t sourceLength,
                               std::uint8_t* destination, std::uint64_t capacity,
                               std::int32_t& failure) noexcept;
// Decodes a short encoding: returns the bytes written; `ok` false when a
// count, run or final unit reaches past the encoded bytes or the capacity,
// or a run length is 0 (the bytes before it stay written).
std::uint64_t decompressShorts(const std::uint8_t* source, std::uint64_t sourceLength,
                               std::uint8_t* destination, std::uint64_t capacity,
                               bool& ok) noexcept;

}  // namespace ORVEX::FillCompress
