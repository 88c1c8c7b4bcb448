// Byte-order and UTF-16 helpers shared by the conversion engine's files:
// reading and writing 2- and 4-byte units in either order, surrogate tests,
// checked reading of one UTF-8 sequence, and runs of 7-bit bytes copied or
// widened a block at a time.
//
// Every reader here takes the end of its input and never reads past it.
// Internal to interfaces/orvex/impl/text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "interfaces/orvex/impl/text/character_iterators.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"

namespace support::UC::impl {

template <bool BigEndian>
inline std::uint32_t load16(const std::uint8_t* p) noexcept {
  return BigEndian ? (std::uint32_t{p[0]} << 8) | p[1] : (std::uint32_t{p[1]} << 8) | p[0];
}

template <bool BigEndian>
inline void store16(std::uint8_t* p, std::uint32_t unit) noexcept {
  p[BigEndian ? 0 : 1] = static_cast<std::uint8_t>(unit >> 8);
  p[BigEndian ? 1 : 0] = static_cast<std::uint8_t>(unit);
}

template <bool BigEndian>
inline std::uint32_t load32(const std::uint8_t* p) noexcept {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | p[BigEndian ? i : 3 - i];
  return value;
}

template <bool BigEndian>
inline void store32(std::uint8_t* p, std::uint32_t value) noexcept {
  for (int i = 0; i < 4; ++i)
    p[BigEndian ? 3 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr bool isHighSurrogate(std::uint32_t v) noexcept { return v >= 0xD800 && v <= 0xDBFF; }
constexpr bool isLowSurrogate(std::uint32_t v) noexcept { return v >= 0xDC00 && v <= 0xDFFF; }
constexpr bool isSurrogate(std::uint32_t v) noexcept { return v >= 0xD800 && v <= 0xDFFF; }

// The code point of a surrogate pair.
constexpr std::uint32_t combineSurrogates(std::uint32_t high, std::uint32_t low) noexcept {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// True when the three bytes at p (which must exist) encode a high surrogate
// (ED A0-AF xx), or a low surrogate (ED B0-BF xx).
inline bool isEncodedHighSurrogate(const std::uint8_t* p) noexcept {
  return p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xAF;
}
inline bool isEncodedLowSurrogate(const std::uint8_t* p) noexcept {
  return p[0] == 0xED && p[1] >= 0xB0 && p[1] <= 0xBF;
}

// One UTF-8 sequence read with its following bytes checked.
struct Sequence {
  EngineResult status;  // OK, SOURCE_INVALID or SOURCE_INCOMPLETE
  std::uint32_t value;
  std::int32_t length;
};

// Reads the sequence at p (p < end): a continuation byte where a character
// starts or a following byte outside 80-BF is invalid; a sequence whose
// present bytes are right but that runs past end is incomplete.
inline Sequence readSequence(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  const std::int32_t length = UTF8::sequenceLength(*p);
  if (length == 0) return {ENGINE_SOURCE_INVALID, 0, 0};
  const auto available = static_cast<std::size_t>(end - p);
  const std::size_t present =
      static_cast<std::size_t>(length) < available ? static_cast<std::size_t>(length) : available;
  for (std::size_t i = 1; i < present; ++i) {
    if (!UTF8::isContinuation(p[i])) return {ENGINE_SOURCE_INVALID, 0, 0};
  }
  if (static_cast<std::size_t>(length) > available) return {ENGINE_SOURCE_INCOMPLETE, 0, 0};
  return {ENGINE_OK, UTF8::decode(p, length), length};
}

// Runs of 7-bit bytes are handled a block at a time: 32 bytes under one
// vector mask where the processor has SSE2 (every x86-64 one), else two
// words tested together; the block is then copied or widened as a whole.
inline constexpr std::size_t ASCII_BLOCK = 16;

inline bool isAsciiBlock(const std::uint8_t* p) noexcept {
  std::uint64_t first;
  std::uint64_t second;
  std::memcpy(&first, p, 8);
  std::memcpy(&second, p + 8, 8);
  return ((first | second) & 0x8080808080808080ull) == 0;
}

#if defined(__SSE2__)
// The vector form of a run: 32 bytes tested with one mask and handed to
// `store` (vectors of the bytes at offset 0 and 16) while all are 7-bit;
// returns the bytes done.
template <class Store>
inline std::size_t asciiVectors(const std::uint8_t* in, std::size_t n, Store store) noexcept {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
    if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0) break;
    store(i, first, second);
  }
  return i;
}
#endif

// Copies the leading bytes below 80 among the n at `in` to `out`; returns
// their count.
inline std::size_t copyAsciiRun(const std::uint8_t* in, std::uint8_t* out, std::size_t n) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  i = asciiVectors(in, n, [out](std::size_t at, __m128i first, __m128i second) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 16), second);
  });
#endif
  for (; i + ASCII_BLOCK <= n && isAsciiBlock(in + i); i += ASCII_BLOCK) {
    std::memcpy(out + i, in + i, ASCII_BLOCK);
  }
  for (; i < n && in[i] < 0x80; ++i) out[i] = in[i];
  return i;
}

// Writes the ASCII_BLOCK bytes at `in` as 2-byte units at `out`.
template <bool BigEndian>
inline void widenBlock(const std::uint8_t* in, std::uint8_t* out) noexcept {
  constexpr bool native = BigEndian == (std::endian::native == std::endian::big);
  std::uint16_t units[ASCII_BLOCK];
  for (std::size_t i = 0; i < ASCII_BLOCK; ++i) {
    units[i] = native ? in[i] : static_cast<std::uint16_t>(in[i] << 8);
  }
  std::memcpy(out, units, sizeof units);
}

// Writes the leading bytes below 80 among the n at `in` as 2-byte units at
// `out`; returns their count.
template <bool BigEndian>
inline std::size_t widenAsciiRun(const std::uint8_t* in, std::uint8_t* out,
                                 std::size_t n) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  i = asciiVectors(in, n, [out](std::size_t at, __m128i first, __m128i second) {
    const __m128i zero = _mm_setzero_si128();
    auto* target = reinterpret_cast<__m128i*>(out + 2 * at);
    if constexpr (BigEndian) {
      _mm_storeu_si128(target, _mm_unpacklo_epi8(zero, first));
      _mm_storeu_si128(target + 1, _mm_unpackhi_epi8(zero, first));
      _mm_storeu_si128(target + 2, _mm_unpacklo_epi8(zero, second));
      _mm_storeu_si128(target + 3, _mm_unpackhi_epi8(zero, second));
    } else {
      _mm_storeu_si128(target, _mm_unpacklo_epi8(first, zero));
      _mm_storeu_si128(target + 1, _mm_unpackhi_epi8(first, zero));
      _mm_storeu_si128(target + 2, _mm_unpacklo_epi8(second, zero));
      _mm_storeu_si128(target + 3, _mm_unpackhi_epi8(second, zero));
    }
  });
#endif
  for (; i + ASCII_BLOCK <= n && isAsciiBlock(in + i); i += ASCII_BLOCK) {
    widenBlock<BigEndian>(in + i, out + 2 * i);
  }
  for (; i < n && in[i] < 0x80; ++i) store16<BigEndian>(out + 2 * i, in[i]);
  return i;
}

// Writes the n bytes at `in` (any values) as n 2-byte units at `out`.
template <bool BigEndian>
inline void widenToUnits16(const std::uint8_t* in, std::uint8_t* out, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + ASCII_BLOCK <= n; i += ASCII_BLOCK) widenBlock<BigEndian>(in + i, out + 2 * i);
  for (; i < n; ++i) store16<BigEndian>(out + 2 * i, in[i]);
}

}  // namespace support::UC::impl
