// The SHA-256 compression function (FIPS 180-4, section 6.2.2) over whole
// 64-byte blocks, in two forms that give the same words: portable C++ and
// the processor's SHA instructions (x86-64 SHA extensions). The hash
// objects, the HMACs and PBKDF2 call the form chosen once per process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Crypto::Primitive::impl {

// Runs the compression over `count` blocks at `blocks` (64 bytes each),
// updating the eight chaining words in `state`.
using SHA256Compress = void (*)(std::uint32_t* state, const std::uint8_t* blocks,
                                std::size_t count) noexcept;

void sha256CompressPortable(std::uint32_t* state, const std::uint8_t* blocks,
                            std::size_t count) noexcept;

// True when the processor has the SHA, SSSE3 and SSE4.1 instructions that
// sha256CompressInstructions needs; read once.
bool hasSHA256Instructions() noexcept;
// Call only when hasSHA256Instructions() is true.
void sha256CompressInstructions(std::uint32_t* state, const std::uint8_t* blocks,
                                std::size_t count) noexcept;

// The form in use: the instructions where the processor has them.
SHA256Compress sha256Compress() noexcept;

// The initial chaining words and the round constants.
extern const std::uint32_t kSHA256Initial[8];
extern const std::uint32_t kSHA256Rounds[64];

}  // namespace Crypto::Primitive::impl
