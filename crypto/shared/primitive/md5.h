// Crypto::Primitive::MD5 (RFC 1321): 16-byte digest, written little-endian.
//
// final writes min(outputLength, 16) bytes and then zeroes the whole state,
// so the next message needs init first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/mac.h"

namespace Crypto::Primitive {

class MD5 final : public MAC {
 public:
  static constexpr std::size_t digestLength = 16;

  // Zeroed state: call init before the first message.
  MD5() noexcept;
  ~MD5() override;

  std::size_t getLength() const noexcept override { return digestLength; }
  void init() noexcept override;
  void update(const void* data, std::size_t length) noexcept override;
  void final(void* output, std::size_t outputLength) noexcept override;

 private:
  void clearState() noexcept;

  std::uint32_t m_State[4];
  std::uint64_t m_ByteCount;
  std::uint8_t m_Block[64];
};

}  // namespace Crypto::Primitive
