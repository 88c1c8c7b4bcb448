#include "crypto/shared/primitive/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/impl/primitive_trace.h"

namespace Crypto::Primitive {

namespace {

void compress(std::uint32_t* state, const std::uint8_t* block) noexcept {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t* p = block + 4 * i;
    w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
  }
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = d ^ (b & (c ^ d));
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (d & (b | c));
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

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
  while (length > 0) {
    const std::size_t take = std::min<std::size_t>(64 - m_Index, length);
    if (m_Index == 0 && take == 64) {
      compress(m_State, input);
    } else {
      std::memcpy(m_Block + m_Index, input, take);
      m_Index += static_cast<std::uint32_t>(take);
      if (m_Index == 64) {
        compress(m_State, m_Block);
        m_Index = 0;
      }
    }
    input += take;
    length -= take;
  }
}

void SHA1::final(void* output, std::size_t outputLength) noexcept {
  if (m_Corrupted) return;
  // 0x80, zeros to byte 56 (an extra block when it is already passed), the
  // bit count big-endian, high half first.
  m_Block[m_Index++] = 0x80;
  if (m_Index > 56) {
    std::memset(m_Block + m_Index, 0, 64 - m_Index);
    compress(m_State, m_Block);
    m_Index = 0;
  }
  std::memset(m_Block + m_Index, 0, 56 - m_Index);
  for (int i = 0; i < 8; ++i)
    m_Block[56 + i] = static_cast<std::uint8_t>(m_BitCount >> (56 - 8 * i));
  compress(m_State, m_Block);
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
