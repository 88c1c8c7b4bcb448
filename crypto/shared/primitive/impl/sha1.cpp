#include "crypto/shared/primitive/sha1.h"

#include <algorithm>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/impl/primitive_trace.h"
#include "crypto/shared/primitive/impl/sha1_compress.h"

namespace Crypto::Primitive {

SHA1::SHA1() noexcept : MAC(Algorithm::SHA1) { init(); }

// Erases the message: counts and block zeroed, initial chaining words.
SHA1::~SHA1() {
  init();
  wipeMemory(m_Block, sizeof m_Block);
}

void SHA1::init() noexcept {
  m_State[0] = 0x67452301;
  m_State[1] = 0xEFCDAB89;
  m_State[2] = 0x98BADCFE;
  m_State[3] = 0x10325476;
  m_State[4] = 0xC3D2E1F0;
  m_BitCount = 0;
  m_Index = 0;
  std::memset(m_Block, 0, sizeof m_Block);
  m_Corrupted = false;
}

void SHA1::update(const void* data, std::size_t length) noexcept {
  if (data == nullptr || length == 0) {
    impl::traceNullInput(data, length);
    return;
  }
  if (m_Corrupted) return;
  // The count is of bits and may not reach 2^64.
  const std::uint64_t bits = static_cast<std::uint64_t>(length) * 8;
  if (length > (~std::uint64_t{0} >> 3) || m_BitCount > ~std::uint64_t{0} - bits) {
    m_Corrupted = true;
    return;
  }
  m_BitCount += bits;
  const auto* input = static_cast<const std::uint8_t*>(data);
  const impl::Sha1Compress compress = impl::sha1Compress();
  if (m_Index > 0) {
    const std::size_t take = std::min<std::size_t>(64 - m_Index, length);
    std::memcpy(m_Block + m_Index, input, take);
    m_Index += static_cast<std::uint32_t>(take);
    input += take;
    length -= take;
    if (m_Index < 64) return;
    compress(m_State, m_Block, 1);
    m_Index = 0;
  }
  if (const std::size_t whole = length / 64; whole > 0) {
    compress(m_State, input, whole);
    input += whole * 64;
    length -= whole * 64;
  }
  if (length > 0) {
    std::memcpy(m_Block, input, length);
    m_Index = static_cast<std::uint32_t>(length);
  }
}

void SHA1::final(void* output, std::size_t outputLength) noexcept {
  if (m_Corrupted) return;
  // 0x80, zeros to byte 56 (an extra block when it is already passed), the
  // bit count big-endian, high half first.
  const impl::Sha1Compress compress = impl::sha1Compress();
  m_Block[m_Index++] = 0x80;
  if (m_Index > 56) {
    std::memset(m_Block + m_Index, 0, 64 - m_Index);
    compress(m_State, m_Block, 1);
    m_Index = 0;
  }
  std::memset(m_Block + m_Index, 0, 56 - m_Index);
  for (int i = 0; i < 8; ++i)
    m_Block[56 + i] = static_cast<std::uint8_t>(m_BitCount >> (56 - 8 * i));
  compress(m_State, m_Block, 1);
  std::uint8_t digest[digestLength];
  for (int i = 0; i < 5; ++i) {
    digest[4 * i + 0] = static_cast<std::uint8_t>(m_State[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(m_State[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(m_State[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(m_State[i]);
  }
  if (output != nullptr && outputLength > 0) {
    std::memcpy(output, digest, outputLength < digestLength ? outputLength : digestLength);
  }
  wipeMemory(digest, sizeof digest);
  init();
}

}  // namespace Crypto::Primitive
