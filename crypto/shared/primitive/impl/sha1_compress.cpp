#include "crypto/shared/primitive/impl/sha1_compress.h"

#include <bit>
#include <utility>

#include "crypto/shared/primitive/impl/block_feed.h"
#include "platform/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Crypto::Primitive::impl {

namespace {

// Round I: the message word (from a 16-word window once I reaches 16), the
// round function and constant of its quarter; the five words rotate by
// argument position instead of by moves.
template <int I>
[[gnu::always_inline]] inline void sha1Round(std::uint32_t a, std::uint32_t& b, std::uint32_t c,
                                             std::uint32_t d, std::uint32_t& e,
                                             std::uint32_t* w) noexcept {
  std::uint32_t word;
  if constexpr (I < 16) {
    word = w[I];
  } else {
    word = std::rotl(w[(I + 13) & 15] ^ w[(I + 8) & 15] ^ w[(I + 2) & 15] ^ w[I & 15], 1);
    w[I & 15] = word;
  }
  std::uint32_t f, k;
  if constexpr (I < 20) {
    f = d ^ (b & (c ^ d));
    k = 0x5A827999;
  } else if constexpr (I < 40) {
    f = b ^ c ^ d;
    k = 0x6ED9EBA1;
  } else if constexpr (I < 60) {
    f = (b & c) + (d & (b ^ c));  // the majority: the two terms share no bit
    k = 0x8F1BBCDC;
  } else {
    f = b ^ c ^ d;
    k = 0xCA62C1D6;
  }
  e += std::rotl(a, 5) + f + k + word;
  b = std::rotl(b, 30);
}

template <int I>
[[gnu::always_inline]] inline void sha1FiveRounds(std::uint32_t& a, std::uint32_t& b,
                                                  std::uint32_t& c, std::uint32_t& d,
                                                  std::uint32_t& e, std::uint32_t* w) noexcept {
  sha1Round<I>(a, b, c, d, e, w);
  sha1Round<I + 1>(e, a, b, c, d, w);
  sha1Round<I + 2>(d, e, a, b, c, w);
  sha1Round<I + 3>(c, d, e, a, b, w);
  sha1Round<I + 4>(b, c, d, e, a, w);
}

template <int... Group>
[[gnu::always_inline]] inline void sha1AllRounds(std::uint32_t& a, std::uint32_t& b,
                                                 std::uint32_t& c, std::uint32_t& d,
                                                 std::uint32_t& e, std::uint32_t* w,
                                                 std::integer_sequence<int, Group...>) noexcept {
  (sha1FiveRounds<5 * Group>(a, b, c, d, e, w), ...);
}

}  // namespace

void sha1CompressPortable(std::uint32_t* state, const std::uint8_t* blocks,
                          std::size_t count) noexcept {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = loadBigEndian(blocks + 4 * i);
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
    sha1AllRounds(a, b, c, d, e, w, std::make_integer_sequence<int, 16>{});
    a += a0;
    b += b0;
    c += c0;
    d += d0;
    e += e0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
  state[4] = e;
}

#if defined(__x86_64__)

namespace {

// Four rounds G (0 to 19) with the message words in m[G % 4]: the fifth
// word joined to the next words, the rounds, and the schedule of the words
// three groups ahead (first step, sum, second step) worked in between.
template <int G>
[[gnu::target("sha,ssse3,sse4.1"), gnu::always_inline]] inline void sha1FourRounds(
    __m128i& abcd, __m128i& e0, __m128i& e1, __m128i* m) noexcept {
  __m128i& in = G % 2 == 0 ? e0 : e1;
  __m128i& out = G % 2 == 0 ? e1 : e0;
  const __m128i current = m[G % 4];
  if constexpr (G == 0) {
    in = _mm_add_epi32(in, current);
  } else {
    in = _mm_sha1nexte_epu32(in, current);
  }
  out = abcd;
  if constexpr (G >= 3 && G <= 18) m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], current);
  abcd = _mm_sha1rnds4_epu32(abcd, in, G / 5);
  if constexpr (G >= 1 && G <= 16) m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], current);
  if constexpr (G >= 2 && G <= 17) m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], current);
}

template <int... G>
[[gnu::target("sha,ssse3,sse4.1"), gnu::always_inline]] inline void sha1TwentyGroups(
    __m128i& abcd, __m128i& e0, __m128i& e1, __m128i* m,
    std::integer_sequence<int, G...>) noexcept {
  (sha1FourRounds<G>(abcd, e0, e1, m), ...);
}

}  // namespace

[[gnu::target("sha,ssse3,sse4.1")]] void sha1CompressShaInstructions(std::uint32_t* state,
                                                                     const std::uint8_t* blocks,
                                                                     std::size_t count) noexcept {
  // Words in big-endian order within each lane; a in the highest lane.
  const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abcdSaved = abcd;
    const __m128i eSaved = e0;
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                              byteOrder);
    __m128i e1;
    sha1TwentyGroups(abcd, e0, e1, m, std::make_integer_sequence<int, 20>{});
    // e0 holds the words before the last four rounds: their a, rotated, is
    // the new e.
    e0 = _mm_sha1nexte_epu32(e0, eSaved);
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

#else

void sha1CompressShaInstructions(std::uint32_t* state, const std::uint8_t* blocks,
                                 std::size_t count) noexcept {
  sha1CompressPortable(state, blocks, count);
}

#endif

Sha1Compress sha1Compress() noexcept {
  static const Sha1Compress chosen =
      platform::has_sha_instructions() ? sha1CompressShaInstructions : sha1CompressPortable;
  return chosen;
}

}  // namespace Crypto::Primitive::impl
