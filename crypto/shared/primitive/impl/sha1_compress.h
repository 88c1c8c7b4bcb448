// The SHA-1 compression function over whole 64-byte blocks, in two forms
// that give the same chaining words: portable C++, and the processor's SHA
// instructions (x86-64). sha1CompressFor picks the fastest form the
// processor runs; the forms stay callable alone so that each is checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Crypto::Primitive::impl {

// Updates the five chaining words `state` with `count` blocks at `blocks`.
using Sha1Compress = void (*)(std::uint32_t* state, const std::uint8_t* blocks,
                              std::size_t count) noexcept;

void sha1CompressPortable(std::uint32_t* state, const std::uint8_t* blocks,
                          std::size_t count) noexcept;

// Only where platform::has_sha_instructions() is true.
void sha1CompressShaInstructions(std::uint32_t* state, const std::uint8_t* blocks,
                                 std::size_t count) noexcept;

// The form for this processor, decided once.
Sha1Compress sha1Compress() noexcept;

}  // namespace Crypto::Primitive::impl
