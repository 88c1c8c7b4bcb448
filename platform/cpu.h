// Processor features used by the template library and the hashes.
//
// The CRC-32C instruction (SSE4.2 on x86-64) computes the same raw Castagnoli
// update as the table-driven software path: no pre- or post-inversion. Call
// the crc32c_* functions only when has_crc32c_instruction() is true.
//
// Rests on the C library's feature bits (<sys/platform/x86.h>) and the
// SSE4.2 intrinsics.
#pragma once

#include <cstdint>

namespace platform {

// True when the processor has the CRC-32C instruction. The answer is the
// C library's, which read the processor's feature bits at the start.
bool has_crc32c_instruction() noexcept;

// True when the processor has the SHA extensions (SHA-1 and SHA-256 rounds,
// x86-64) together with SSSE3 and SSE4.1, which code using them needs for
// the byte order and word moves. The C library's answer, like the above.
bool has_sha_instructions() noexcept;

// One raw CRC-32C update of `crc` with a 32-bit or 64-bit word (bytes taken
// least significant first), by the processor instruction.
std::uint32_t crc32c_u32(std::uint32_t crc, std::uint32_t word) noexcept;
std::uint32_t crc32c_u64(std::uint32_t crc, std::uint64_t word) noexcept;

// The same update over the words [first, last), one instruction per word.
std::uint32_t crc32c_range_u32(std::uint32_t crc, const std::uint32_t* first,
                               const std::uint32_t* last) noexcept;
std::uint32_t crc32c_range_u64(std::uint32_t crc, const std::uint64_t* first,
                               const std::uint64_t* last) noexcept;

}  // namespace platform
