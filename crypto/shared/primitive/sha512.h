// Crypto::Primitive::SHA512 and SHA384 (FIPS 180-4): 64- and 48-byte
// digests, written big-endian. SHA-384 is the SHA-512 block function with
// its own initial values, its output cut to 48 bytes.
//
// A new object is initialised. final writes min(outputLength, digest
// length) bytes and initialises the object again, so the next message may
// follow at once. A message of 2^128 bits or more marks the object
// corrupted: update and final then do nothing until init.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/mac.h"

namespace Crypto::Primitive {

namespace impl {

// The state both variants share; `variant` chooses initial values and
// digest length.
class SHA512Core : public MAC {
 public:
  static constexpr std::size_t blockLength = 128;

  ~SHA512Core() override;

  std::size_t getLength() const noexcept override { return m_DigestLength; }
  void init() noexcept override;
  void update(const void* data, std::size_t length) noexcept override;
  void final(void* output, std::size_t outputLength) noexcept override;

 protected:
  SHA512Core(std::int32_t algorithm, std::size_t digestLength) noexcept;
  SHA512Core(const SHA512Core&) = default;
  SHA512Core& operator=(const SHA512Core&) = default;

 private:
  std::size_t m_DigestLength;
  std::uint64_t m_State[8];
  std::uint64_t m_BitCountLow;
  std::uint64_t m_BitCountHigh;
  std::uint32_t m_Index;  // bytes in m_Block
  std::uint8_t m_Block[blockLength];
  bool m_Corrupted;
};

}  // namespace impl

class SHA512 final : public impl::SHA512Core {
 public:
  static constexpr std::size_t digestLength = 64;
  SHA512() noexcept;
};

class SHA384 final : public impl::SHA512Core {
 public:
  static constexpr std::size_t digestLength = 48;
  SHA384() noexcept;
};

}  // namespace Crypto::Primitive
