#include "crypto/shared/primitive/sha512.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/impl/primitive_trace.h"

namespace Crypto::Primitive {

namespace {

constexpr std::uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

constexpr std::uint64_t kInitial512[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
constexpr std::uint64_t kInitial384[8] = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};

void compress(std::uint64_t* state, const std::uint8_t* block) noexcept {
  std::uint64_t w[80];
  for (int i = 0; i < 16; ++i) {
    std::uint64_t word = 0;
    for (int j = 0; j < 8; ++j) word = (word << 8) | block[8 * i + j];
    w[i] = word;
  }
  for (int i = 16; i < 80; ++i) {
    const std::uint64_t s0 = std::rotr(w[i - 15], 1) ^ std::rotr(w[i - 15], 8) ^ (w[i - 15] >> 7);
    const std::uint64_t s1 = std::rotr(w[i - 2], 19) ^ std::rotr(w[i - 2], 61) ^ (w[i - 2] >> 6);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 80; ++i) {
    const std::uint64_t s1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
    const std::uint64_t choice = (e & f) ^ (~e & g);
    const std::uint64_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    const std::uint64_t s0 = std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39);
    const std::uint64_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint64_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
  wipeMemory(w, sizeof w);
}

}  // namespace

namespace impl {

SHA512Core::SHA512Core(std::int32_t algorithm, std::size_t digestLength) noexcept
    : MAC(algorithm), m_DigestLength(digestLength) {
  init();
}

SHA512Core::~SHA512Core() {
  init();
  wipeMemory(m_Block, sizeof m_Block);
}

void SHA512Core::init() noexcept {
  std::memcpy(m_State, getAlgorithm() == Algorithm::SHA384 ? kInitial384 : kInitial512,
              sizeof m_State);
  m_BitCountLow = 0;
  m_BitCountHigh = 0;
  m_Index = 0;
  std::memset(m_Block, 0, sizeof m_Block);
  m_Corrupted = false;
}

void SHA512Core::update(const void* data, std::size_t length) noexcept {
  if (data == nullptr || length == 0) {
    Primitive::impl::traceNullInput(data, length);
    return;
  }
  if (m_Corrupted) return;
  // The 128-bit count of bits may not wrap.
  const std::uint64_t bitsLow = static_cast<std::uint64_t>(length) << 3;
  const std::uint64_t bitsHigh = static_cast<std::uint64_t>(length) >> 61;
  const std::uint64_t low = m_BitCountLow + bitsLow;
  const std::uint64_t carry = low < m_BitCountLow ? 1 : 0;
  if (m_BitCountHigh + bitsHigh + carry < m_BitCountHigh) {
    m_Corrupted = true;
    return;
  }
  m_BitCountLow = low;
  m_BitCountHigh += bitsHigh + carry;
  const auto* input = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    const std::size_t take = std::min<std::size_t>(blockLength - m_Index, length);
    if (m_Index == 0 && take == blockLength) {
      compress(m_State, input);
    } else {
      std::memcpy(m_Block + m_Index, input, take);
      m_Index += static_cast<std::uint32_t>(take);
      if (m_Index == blockLength) {
        compress(m_State, m_Block);
        m_Index = 0;
      }
    }
    input += take;
    length -= take;
  }
}

void SHA512Core::final(void* output, std::size_t outputLength) noexcept {
  if (m_Corrupted) return;
  // 0x80, zeros to byte 112 (an extra block when it is already passed), the
  // 128-bit count big-endian, high half first.
  m_Block[m_Index++] = 0x80;
  if (m_Index > 112) {
    std::memset(m_Block + m_Index, 0, blockLength - m_Index);
    compress(m_State, m_Block);
    m_Index = 0;
  }
  std::memset(m_Block + m_Index, 0, 112 - m_Index);
  for (int i = 0; i < 8; ++i) {
    m_Block[112 + i] = static_cast<std::uint8_t>(m_BitCountHigh >> (56 - 8 * i));
    m_Block[120 + i] = static_cast<std::uint8_t>(m_BitCountLow >> (56 - 8 * i));
  }
  compress(m_State, m_Block);
  std::uint8_t digest[SHA512::digestLength];
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j)
      digest[8 * i + j] = static_cast<std::uint8_t>(m_State[i] >> (56 - 8 * j));
  }
  if (output != nullptr && outputLength > 0) {
    std::memcpy(output, digest, std::min(outputLength, m_DigestLength));
  }
  wipeMemory(digest, sizeof digest);
  init();
}

}  // namespace impl

SHA512::SHA512() noexcept : SHA512Core(Algorithm::SHA512, digestLength) {}

SHA384::SHA384() noexcept : SHA512Core(Algorithm::SHA384, digestLength) {}

}  // namespace Crypto::Primitive
