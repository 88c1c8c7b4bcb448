// Crypto::Primitive::SHA256 (FIPS 180-4): 32-byte digest, written big-endian.
//
// final writes the digest only when `outputLength` is at least 32 (a shorter
// output is left untouched) and then zeroes the whole state, so the next
// message needs init first. Whole 64-byte blocks are compressed straight
// from the caller's data, with the processor's SHA instructions where it has
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/mac.h"

namespace Crypto::Primitive {

class SHA256 final : public MAC {
 public:
  static constexpr std::size_t digestLength = 32;
  static constexpr std::size_t blockLength = 64;

  // Zeroed state: call init before the first message.
  SHA256() noexcept;
  ~SHA256() override;

  std::size_t getLength() const noexcept override { return digestLength; }
  void init() noexcept override;
  void update(const void* data, std::size_t length) noexcept override;
  void final(void* output, std::size_t outputLength) noexcept override;

  // The chaining words after the bytes fed so far (whole blocks only: the
  // byte count must be a multiple of 64). For the keyed fast path of PBKDF2.
  const std::uint32_t* chainingWords() const noexcept { return m_State; }

 private:
  void clearState() noexcept;

  std::uint64_t m_ByteCount;
  std::uint32_t m_State[8];
  std::uint8_t m_Block[64];
};

}  // namespace Crypto::Primitive
