#include "crypto/shared/primitive/impl/sha256_compress.h"

#include <bit>

#include "crypto/shared/primitive/impl/block_feed.h"
#include "platform/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Crypto::Primitive::impl {

const std::uint32_t kSHA256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

const std::uint32_t kSHA256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace {

inline std::uint32_t bigSigma0(std::uint32_t x) noexcept {
  return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22);
}
inline std::uint32_t bigSigma1(std::uint32_t x) noexcept {
  return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25);
}
inline std::uint32_t smallSigma0(std::uint32_t x) noexcept {
  return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3);
}
inline std::uint32_t smallSigma1(std::uint32_t x) noexcept {
  return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10);
}

// One round; the caller rotates the roles of the eight working words
// instead of moving them.
[[gnu::always_inline]] inline void round(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                         std::uint32_t& d, std::uint32_t e, std::uint32_t f,
                                         std::uint32_t g, std::uint32_t& h,
                                         std::uint32_t constantPlusWord) noexcept {
  const std::uint32_t t1 = h + bigSigma1(e) + (g ^ (e & (f ^ g))) + constantPlusWord;
  const std::uint32_t t2 = bigSigma0(a) + ((a & b) | (c & (a | b)));
  d += t1;
  h = t1 + t2;
}

}  // namespace

void sha256CompressPortable(std::uint32_t* state, const std::uint8_t* blocks,
                            std::size_t count) noexcept {
  std::uint32_t w[64];
  for (; count > 0; --count, blocks += 64) {
    for (int i = 0; i < 16; ++i) w[i] = loadBigEndian(blocks + 4 * i);
    for (int i = 16; i < 64; ++i) {
      w[i] = smallSigma1(w[i - 2]) + w[i - 7] + smallSigma0(w[i - 15]) + w[i - 16];
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 8
    for (int i = 0; i < 64; i += 8) {
      round(a, b, c, d, e, f, g, h, kSHA256Rounds[i + 0] + w[i + 0]);
      round(h, a, b, c, d, e, f, g, kSHA256Rounds[i + 1] + w[i + 1]);
      round(g, h, a, b, c, d, e, f, kSHA256Rounds[i + 2] + w[i + 2]);
      round(f, g, h, a, b, c, d, e, kSHA256Rounds[i + 3] + w[i + 3]);
      round(e, f, g, h, a, b, c, d, kSHA256Rounds[i + 4] + w[i + 4]);
      round(d, e, f, g, h, a, b, c, kSHA256Rounds[i + 5] + w[i + 5]);
      round(c, d, e, f, g, h, a, b, kSHA256Rounds[i + 6] + w[i + 6]);
      round(b, c, d, e, f, g, h, a, kSHA256Rounds[i + 7] + w[i + 7]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#if defined(__x86_64__)

bool hasSHA256Instructions() noexcept { return platform::has_sha_instructions(); }

// The state lives in two registers as the instructions want it: ABEF and
// CDGH. Each step of four rounds adds four round constants to four message
// words and runs two double rounds; the message words from 16 on come from
// the two schedule instructions.
[[gnu::target("sha,ssse3,sse4.1")]] void sha256CompressInstructions(std::uint32_t* state,
                                                                    const std::uint8_t* blocks,
                                                                    std::size_t count) noexcept {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const auto* words = reinterpret_cast<const __m128i*>(state);
  __m128i dcba = _mm_loadu_si128(words);
  __m128i hgfe = _mm_loadu_si128(words + 1);
  __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  hgfe = _mm_shuffle_epi32(hgfe, 0x1B);              // EFGH
  __m128i abef = _mm_alignr_epi8(cdab, hgfe, 8);     // ABEF
  __m128i cdgh = _mm_blend_epi16(hgfe, cdab, 0xF0);  // CDGH

  for (; count > 0; --count, blocks += 64) {
    const __m128i abefSaved = abef;
    const __m128i cdghSaved = cdgh;
    const auto* input = reinterpret_cast<const __m128i*>(blocks);
    __m128i m[4];
#pragma GCC unroll 16
    for (int step = 0; step < 16; ++step) {
      __m128i& current = m[step & 3];
      if (step < 4) {
        current = _mm_shuffle_epi8(_mm_loadu_si128(input + step), byteSwap);
      } else {
        const __m128i& previous = m[(step - 1) & 3];
        __m128i next = _mm_sha256msg1_epu32(current, m[(step - 3) & 3]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(previous, m[(step - 2) & 3], 4));
        current = _mm_sha256msg2_epu32(next, previous);
      }
      __m128i message = _mm_add_epi32(
          current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSHA256Rounds + 4 * step)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abefSaved);
    cdgh = _mm_add_epi32(cdgh, cdghSaved);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  auto* out = reinterpret_cast<__m128i*>(state);
  _mm_storeu_si128(out, dcba);
  _mm_storeu_si128(out + 1, hgfe);
}

#else

bool hasSHA256Instructions() noexcept { return false; }

void sha256CompressInstructions(std::uint32_t* state, const std::uint8_t* blocks,
                                std::size_t count) noexcept {
  sha256CompressPortable(state, blocks, count);
}

#endif

SHA256Compress sha256Compress() noexcept {
  static const SHA256Compress chosen =
      hasSHA256Instructions() ? &sha256CompressInstructions : &sha256CompressPortable;
  return chosen;
}

}  // namespace Crypto::Primitive::impl
