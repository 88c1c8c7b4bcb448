#include "crypto/shared/primitive/hmac.h"

#include <cstring>

#include "crypto/shared/common/wipe_memory.h"

namespace Crypto::Primitive::impl {

template <class Hash>
void HMACOver<Hash>::init(const void* key, std::size_t keyLength) noexcept {
  constexpr std::size_t kBlock = 64;
  std::uint8_t hashedKey[Hash::digestLength];
  if (keyLength > kBlock) {
    m_Inner.init();
    m_Inner.update(key, keyLength);
    m_Inner.final(hashedKey, sizeof hashedKey);
    key = hashedKey;
    keyLength = sizeof hashedKey;
  }
  // key XOR 0x36, padded with 0x36; then XOR 0x6a turns it into key XOR
  // 0x5c padded with 0x5c.
  std::uint8_t block[kBlock];
  std::memset(block, 0x36, kBlock);
  const auto* k = static_cast<const std::uint8_t*>(key);
  for (std::size_t i = 0; i < keyLength; ++i) block[i] ^= k[i];
  m_Inner.init();
  m_Inner.update(block, kBlock);
  for (std::uint8_t& b : block) b ^= 0x6a;
  m_Outer.init();
  m_Outer.update(block, kBlock);
  wipeMemory(block, sizeof block);
  wipeMemory(hashedKey, sizeof hashedKey);
}

template <class Hash>
void HMACOver<Hash>::update(const void* data, std::size_t length) noexcept {
  m_Inner.update(data, length);
}

template <class Hash>
void HMACOver<Hash>::final(void* output, std::size_t outputLength) noexcept {
  std::uint8_t digest[Hash::digestLength];
  m_Inner.final(digest, sizeof digest);
  m_Outer.update(digest, sizeof digest);
  m_Outer.final(digest, sizeof digest);
  if (output != nullptr && outputLength > 0) {
    std::memcpy(output, digest, outputLength < sizeof digest ? outputLength : sizeof digest);
  }
  wipeMemory(digest, sizeof digest);
}

template class HMACOver<MD5>;
template class HMACOver<SHA1>;
template class HMACOver<SHA256>;

}  // namespace Crypto::Primitive::impl
