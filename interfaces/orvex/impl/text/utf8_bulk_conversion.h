// The bulk path of the UTF-8 converters into UCS-2 and CESU-8: the stretch
// of a text that lies far enough from both ends of source and target that
// no character needs an end checked. It reads each sequence of up to four
// bytes with one load, takes its length from its lead byte and its value
// from masks and shifts, and writes it without branching on its length
// (only a supplementary character takes a branch of its own), so that text
// of mixed scripts, whose lengths change from one character to the next at
// random, mispredicts no branch on them.
//
// It does exactly what the checked converters of pair_converters.cpp do
// with what it takes, and leaves to them, at the cursor where it stops,
// everything else: runs of four 7-bit bytes or more (which they take a
// vector at a time), the last bytes of source or room, any byte that does
// not start a sequence of one to four bytes, a sequence whose following
// bytes are not 80-BF, and (CESU-8) a four-byte sequence outside
// U+10000-U+10FFFF. Like them it writes whole characters only, and no byte
// behind the last character it writes. Internal to interfaces/orvex/impl/text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/text/encoding_units.h"
#include "interfaces/orvex/impl/text/pair_converters.h"

namespace support::UC::impl {

namespace bulk {

// The sequence length of each lead byte's top five bits: 00-7F 1, C0-DF 2,
// E0-EF 3, F0-F7 4; 0 for the bytes left to the checked path (80-BF,
// F8-FF).
inline constexpr std::uint8_t LENGTHS[32] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                             0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 3, 3, 4, 0};
// By length, of the four bytes read as one little-endian word: the top two
// bits of every following byte, and what they must be (10).
inline constexpr std::uint32_t FOLLOWING_MASK[5] = {0, 0, 0xC000, 0xC0C000, 0xC0C0C000};
inline constexpr std::uint32_t FOLLOWING_BITS[5] = {0, 0, 0x8000, 0x808000, 0x80808000};
// By length, the shift and the mask that take the value out of the word's
// payload bits laid out as a four-byte sequence's (lead byte whole).
inline constexpr std::uint32_t VALUE_SHIFT[5] = {0, 18, 12, 6, 0};
inline constexpr std::uint32_t VALUE_MASK[5] = {0, 0x7F, 0x7FF, 0xFFFF, 0x1FFFFF};

// Sequences read a group at a time, between two looks at the text ahead.
inline constexpr int GROUP = 4;
// Source bytes the bulk path needs ahead of its cursor: those of a group
// (four bytes read at each sequence and behind each, the last starting at
// most 4 * (GROUP - 1) bytes in).
inline constexpr std::size_t SOURCE_AHEAD = 4 * (GROUP + 1);

// One sequence of one to four bytes at p (four bytes readable): its
// length, 0 when it is one the checked path takes, and its value.
struct Sequence {
  std::uint32_t length;
  std::uint32_t value;
};

inline Sequence read(const std::uint8_t* p) noexcept {
  const std::uint32_t length = LENGTHS[p[0] >> 3];
  const std::uint32_t word = load32<false>(p);
  if ((word & FOLLOWING_MASK[length]) != FOLLOWING_BITS[length]) return {0, 0};
  const std::uint32_t payload = (std::uint32_t{p[0]} << 18) | ((word & 0x3F00) << 4) |
                                ((word >> 10) & 0xFC0) | ((word >> 24) & 0x3F);
  return {length, (payload >> VALUE_SHIFT[length]) & VALUE_MASK[length]};
}

// True when the four bytes at p are all below 80: the look at the text
// ahead. The bulk path ends there and leaves the run they start to the
// converter's vector path (text with a letter of another script now and
// then), where a sequence of mixed text seldom has four behind it.
inline bool asciiAhead(const std::uint8_t* p) noexcept {
  return (load32<false>(p) & 0x80808080u) == 0;
}

// The 16-bit unit `unit` in byte order `Big` at p.
template <bool Big>
inline void putUnit(std::uint8_t* p, std::uint32_t unit) noexcept {
  auto bytes = static_cast<std::uint16_t>(unit);
  if constexpr (Big != (std::endian::native == std::endian::big)) {
    bytes = static_cast<std::uint16_t>((bytes << 8) | (bytes >> 8));
  }
  std::memcpy(p, &bytes, 2);
}

// Runs the bulk path on `c`: groups of GROUP sequences, each taken by
// `step` (which writes the sequence at `in` and moves both positions past
// it, or returns false and moves neither when the sequence is one for the
// checked path), while SOURCE_AHEAD bytes of source and `RoomEach` bytes of
// room a sequence of a group remain and no four 7-bit bytes lie ahead.
template <std::size_t RoomEach, class Step>
inline void run(Cursor& c, Step step) noexcept {
  constexpr std::size_t ROOM_AHEAD = RoomEach * GROUP;
  if (c.inLeft() < SOURCE_AHEAD || c.outLeft() < ROOM_AHEAD) return;
  const std::uint8_t* in = c.in;
  std::uint8_t* out = c.out;
  const std::uint8_t* const inLast = c.inEnd - SOURCE_AHEAD;
  const std::uint8_t* const outLast = c.outEnd - ROOM_AHEAD;
  while (in <= inLast && out <= outLast && !asciiAhead(in)) {
    // Fewer than four 7-bit bytes ahead go with the group, which reads
    // every length alike.
    for (int i = 0; i < GROUP; ++i) {
      if (!step(in, out)) {
        c.in = in;
        c.out = out;
        return;
      }
      if (asciiAhead(in)) break;
    }
  }
  c.in = in;
  c.out = out;
}

}  // namespace bulk

// UTF-8 into UCS-2 in byte order `Big`, as utf8ToUCS2 converts it: a
// value above U+10FFFF becomes U+FFFD, one above U+FFFF a surrogate pair,
// any other (overlong forms and encoded surrogates included) one unit.
template <bool Big>
inline void bulkUTF8ToUCS2(Cursor& c) noexcept {
  bulk::run<4>(c, [](const std::uint8_t*& in, std::uint8_t*& out) {
    const bulk::Sequence s = bulk::read(in);
    if (s.length == 0) return false;
    const std::uint32_t value = s.value > 0x10FFFF ? 0xFFFD : s.value;
    const bool pair = value >= 0x10000;
    const std::uint32_t offset = value - 0x10000;
    const std::uint32_t first = pair ? 0xD800 + (offset >> 10) : value;
    const std::uint32_t last = pair ? 0xDC00 + (offset & 0x3FF) : value;
    // The first unit, then the last: for a character of one unit the same
    // unit again in the same place.
    bulk::putUnit<Big>(out, first);
    bulk::putUnit<Big>(out + (pair ? 2 : 0), last);
    out += pair ? 4 : 2;
    in += s.length;
    return true;
  });
}

// UTF-8 into CESU-8, as utf8ToCESU8 converts it: a sequence of up to three
// bytes as it stands, one of four bytes (U+10000-U+10FFFF) as the two
// three-byte sequences of its surrogate pair.
inline void bulkUTF8ToCESU8(Cursor& c) noexcept {
  bulk::run<6>(c, [](const std::uint8_t*& in, std::uint8_t*& out) {
    const bulk::Sequence s = bulk::read(in);
    if (s.length == 0) return false;
    if (s.length == 4) {
      if (s.value < 0x10000 || s.value > 0x10FFFF) return false;
      const std::uint32_t offset = s.value - 0x10000;
      UTF8::encode(0xD800 + (offset >> 10), out);
      UTF8::encode(0xDC00 + (offset & 0x3FF), out + 3);
      out += 6;
      in += 4;
      return true;
    }
    // The first, middle and last byte of one to three: each written once or
    // more, none behind the sequence.
    const std::uint32_t n = s.length;
    out[0] = in[0];
    out[n >> 1] = in[n >> 1];
    out[n - 1] = in[n - 1];
    out += n;
    in += n;
    return true;
  });
}

}  // namespace support::UC::impl
