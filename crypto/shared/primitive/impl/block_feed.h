// The message buffering that MD5 and SHA-256 share: a 64-byte block that
// collects a partial block, whole blocks compressed straight from the
// caller's data, and the length of the final padding; the big-endian word
// load of the SHA compression functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Crypto::Primitive::impl {

inline constexpr std::size_t kBlockLength = 64;

inline std::uint32_t loadBigEndian(const std::uint8_t* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Adds `length` bytes at `input` to the message: completes a partial block
// in `block` when the data suffice, compresses whole blocks from `input`
// with compress(blocks, count), keeps the rest in `block`.
template <class Compress>
void feedBlocks(std::uint8_t* block, std::uint64_t& byteCount, const std::uint8_t* input,
                std::size_t length, Compress compress) noexcept {
  const std::size_t used = static_cast<std::size_t>(byteCount % kBlockLength);
  byteCount += length;
  if (used > 0) {
    const std::size_t missing = kBlockLength - used;
    if (length < missing) {
      std::memcpy(block + used, input, length);
      return;
    }
    std::memcpy(block + used, input, missing);
    compress(block, 1);
    input += missing;
    length -= missing;
  }
  if (const std::size_t whole = length / kBlockLength; whole > 0) {
    compress(input, whole);
    input += whole * kBlockLength;
    length -= whole * kBlockLength;
  }
  if (length > 0) std::memcpy(block, input, length);
}

// The bytes of 0x80 and zeros that bring a message of `byteCount` bytes to
// 56 modulo 64 (1 to 64), before the 8-byte bit count.
inline std::size_t paddingLength(std::uint64_t byteCount) noexcept {
  const std::size_t used = static_cast<std::size_t>(byteCount % kBlockLength);
  return (used < 56 ? 56 : 120) - used;
}

}  // namespace Crypto::Primitive::impl
