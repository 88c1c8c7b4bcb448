#include "crypto/shared/primitive/sha256.h"

#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/impl/block_feed.h"
#include "crypto/shared/primitive/impl/primitive_trace.h"
#include "crypto/shared/primitive/impl/sha256_compress.h"

namespace Crypto::Primitive {

SHA256::SHA256() noexcept : MAC(Algorithm::SHA256), m_ByteCount(0), m_State{}, m_Block{} {}

SHA256::~SHA256() { clearState(); }

void SHA256::clearState() noexcept {
  // The block may hold the tail of a secret message: it goes too.
  wipeMemory(&m_ByteCount, sizeof m_ByteCount);
  wipeMemory(m_State, sizeof m_State);
  wipeMemory(m_Block, sizeof m_Block);
}

void SHA256::init() noexcept {
  m_ByteCount = 0;
  std::memcpy(m_State, impl::kSHA256Initial, sizeof m_State);
}

void SHA256::update(const void* data, std::size_t length) noexcept {
  if (data == nullptr || length == 0) {
    impl::traceNullInput(data, length);
    return;
  }
  const impl::SHA256Compress compress = impl::sha256Compress();
  impl::feedBlocks(
      m_Block, m_ByteCount, static_cast<const std::uint8_t*>(data), length,
      [&](const std::uint8_t* blocks, std::size_t count) { compress(m_State, blocks, count); });
}

void SHA256::final(void* output, std::size_t outputLength) noexcept {
  // 0x80, zeros up to 56 modulo 64, the bit count as 64-bit big-endian.
  const std::uint64_t bits = m_ByteCount * 8;
  const std::size_t padding = impl::paddingLength(m_ByteCount);
  std::uint8_t tail[72] = {0x80};
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  update(tail, padding + 8);
  if (outputLength >= digestLength) {
    auto* out = static_cast<std::uint8_t*>(output);
    for (int i = 0; i < 8; ++i) {
      out[4 * i + 0] = static_cast<std::uint8_t>(m_State[i] >> 24);
      out[4 * i + 1] = static_cast<std::uint8_t>(m_State[i] >> 16);
      out[4 * i + 2] = static_cast<std::uint8_t>(m_State[i] >> 8);
      out[4 * i + 3] = static_cast<std::uint8_t>(m_State[i]);
    }
  }
  clearState();
}

}  // namespace Crypto::Primitive
