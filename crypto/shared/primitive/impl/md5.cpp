#include "crypto/shared/primitive/md5.h"

#include <bit>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/impl/block_feed.h"
#include "crypto/shared/primitive/impl/primitive_trace.h"

namespace Crypto::Primitive {

namespace {

constexpr std::size_t kBlock = impl::kBlockLength;

// The sines table T[i] = floor(2^32 * |sin(i + 1)|) and the shift amounts of
// RFC 1321, section 3.4.
constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void compress(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) noexcept {
  for (; count > 0; --count, blocks += kBlock) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t* p = blocks + 4 * i;
      x[i] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
             (std::uint32_t{p[3]} << 24);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int k;
      if (i < 16) {
        f = d ^ (b & (c ^ d));
        k = i;
      } else if (i < 32) {
        f = c ^ (d & (b ^ c));
        k = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        k = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        k = (7 * i) % 16;
      }
      const std::uint32_t rotated = b + std::rotl(a + f + kSines[i] + x[k], kShifts[i / 16][i % 4]);
      a = d;
      d = c;
      c = b;
      b = rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  }
}

}  // namespace

MD5::MD5() noexcept : MAC(Algorithm::MD5), m_State{}, m_ByteCount(0), m_Block{} {}

MD5::~MD5() { clearState(); }

void MD5::clearState() noexcept {
  wipeMemory(m_State, sizeof m_State);
  wipeMemory(&m_ByteCount, sizeof m_ByteCount);
  wipeMemory(m_Block, sizeof m_Block);
}

void MD5::init() noexcept {
  m_State[0] = 0x67452301;
  m_State[1] = 0xefcdab89;
  m_State[2] = 0x98badcfe;
  m_State[3] = 0x10325476;
  m_ByteCount = 0;
}

void MD5::update(const void* data, std::size_t length) noexcept {
  if (data == nullptr || length == 0) {
    impl::traceNullInput(data, length);
    return;
  }
  impl::feedBlocks(
      m_Block, m_ByteCount, static_cast<const std::uint8_t*>(data), length,
      [&](const std::uint8_t* blocks, std::size_t count) { compress(m_State, blocks, count); });
}

void MD5::final(void* output, std::size_t outputLength) noexcept {
  // 0x80, zeros up to 56 modulo 64, the bit count as two little-endian
  // words (low, then high).
  const std::uint64_t bits = m_ByteCount * 8;
  const std::size_t padding = impl::paddingLength(m_ByteCount);
  std::uint8_t tail[72] = {0x80};
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  update(tail, padding + 8);
  std::uint8_t digest[digestLength];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<std::uint8_t>(m_State[i] >> (8 * j));
  }
  if (output != nullptr && outputLength > 0) {
    std::memcpy(output, digest, outputLength < digestLength ? outputLength : digestLength);
  }
  wipeMemory(digest, sizeof digest);
  clearState();
}

}  // namespace Crypto::Primitive
