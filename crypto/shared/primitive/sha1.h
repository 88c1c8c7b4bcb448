// Crypto::Primitive::SHA1 (FIPS 180-4): 20-byte digest, written big-endian.
//
// A new object is initialised. final writes min(outputLength, 20) bytes and
// initialises the object again, so the next message may follow at once. A
// message of 2^64 bits or more marks the object corrupted: update and final
// then do nothing until init.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/mac.h"

namespace Crypto::Primitive {

class SHA1 final : public MAC {
 public:
  static constexpr std::size_t digestLength = 20;

  SHA1() noexcept;
  ~SHA1() override;

  std::size_t getLength() const noexcept override { return digestLength; }
  void init() noexcept override;
  void update(const void* data, std::size_t length) noexcept override;
  void final(void* output, std::size_t outputLength) noexcept override;

 private:
  std::uint32_t m_State[5];
  std::uint64_t m_BitCount;
  std::uint32_t m_Index;  // bytes in m_Block
  std::uint8_t m_Block[64];
  bool m_Corrupted;
};

}  // namespace Crypto::Primitive
