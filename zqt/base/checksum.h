// CRC-32 (IEEE 802.3, reflected polynomial EDB88320) and CRC-32C (Castagnoli,
// reflected polynomial 82F63B78).
//
// Two kinds of function live here, and they must not be mixed up:
// * The byte functions crc32 and crc32c compute the standard checksums: they
//   invert the start value on entry and the result on exit, so a start value
//   of 0 gives the published CRC, and the result of one call is the start
//   value of the next when a stream is checksummed piece by piece.
// * Every other function is a raw CRC-32C update without any inversion, the
//   same update the processor's CRC-32C instruction performs. Words are
//   folded in as numbers, least significant byte first, whatever the byte
//   order of the machine. The processor path and the table path give equal
//   values for equal input, so the choice between them is never visible.
//
// The tables are constant and the choice of path is made once, before main;
// every function may be called from any thread. No function looks past the
// end it is given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zqtc {

// Selects, once, the processor path of the CRC-32C range functions when the
// processor has the instruction and the table path otherwise. A start-up
// initialiser calls it before main; later calls return at once. Returns the
// 256-entry CRC-32 byte table, which belongs to the library and lives for the
// whole process.
const std::uint32_t* crc_init() noexcept;

// Standard CRC-32 of `length` bytes at `data`, continuing from `start`
// (0 for a new checksum). Table path, four look-ups per 4-byte word.
std::uint32_t crc32(std::uint32_t start, const void* data, std::size_t length) noexcept;

// Standard CRC-32C of `length` bytes at `data`, continuing from `start`
// (0 for a new checksum). Table path, eight look-ups per 8-byte word.
std::uint32_t crc32c(std::uint32_t start, const void* data, std::size_t length) noexcept;

// Raw CRC-32C update of `crc` with `count` words at `words`. Table path.
std::uint32_t crc32c_words32(std::uint32_t crc, const std::uint32_t* words,
                             std::size_t count) noexcept;
std::uint32_t crc32c_words64(std::uint32_t crc, const std::uint64_t* words,
                             std::size_t count) noexcept;

// Raw CRC-32C update of `crc` with the words in [first, last). Processor
// path when available, else the table path. An empty or reversed range
// returns `crc`.
std::uint32_t crc32c_range32(std::uint32_t crc, const std::uint32_t* first,
                             const std::uint32_t* last) noexcept;
std::uint32_t crc32c_range64(std::uint32_t crc, const std::uint64_t* first,
                             const std::uint64_t* last) noexcept;

// Raw CRC-32C update of `crc` with blocks of 64-bit words taken from
// [first, last) at a fixed stride; all counts are in words. With
// n = last - first and period p = block + gap, the walk covers the words
// before end = p * (n / p) - gap: beginning at word `start`, it folds in
// `block` words, skips `gap` words, and repeats while its position is before
// end. So for n = 10, block 2, gap 1 and start 0 it folds words 0, 1, 3, 4, 6
// and 7. A block that would reach past `last` (possible when start > gap) is
// cut at `last`. A block of 0 folds in nothing.
std::uint32_t crc32c_strided(std::uint32_t crc, const std::uint64_t* first,
                             const std::uint64_t* last, std::size_t block, std::size_t gap,
                             std::size_t start) noexcept;

// Raw CRC-32C update of `crc` with one 32-bit word: the processor
// instruction when available, else the table path.
std::uint32_t crc32c_word(std::uint32_t crc, std::uint32_t word) noexcept;

namespace impl {

// Bit 0: the choice of path has been made. Bit 1: the range functions and
// crc32c_word use the processor instruction.
inline constexpr std::uint32_t kCrcSetUpDone = 1;
inline constexpr std::uint32_t kCrcUsesInstruction = 2;
std::uint32_t crc_capabilities() noexcept;

// The two paths behind the range functions, for tests and measurements.
// The *_instruction forms require platform::has_crc32c_instruction().
std::uint32_t crc32c_range32_instruction(std::uint32_t crc, const std::uint32_t* first,
                                         const std::uint32_t* last) noexcept;
std::uint32_t crc32c_range64_instruction(std::uint32_t crc, const std::uint64_t* first,
                                         const std::uint64_t* last) noexcept;
std::uint32_t crc32c_strided_software(std::uint32_t crc, const std::uint64_t* first,
                                      const std::uint64_t* last, std::size_t block, std::size_t gap,
                                      std::size_t start) noexcept;
std::uint32_t crc32c_strided_instruction(std::uint32_t crc, const std::uint64_t* first,
                                         const std::uint64_t* last, std::size_t block,
                                         std::size_t gap, std::size_t start) noexcept;

}  // namespace impl
}  // namespace zqtc
