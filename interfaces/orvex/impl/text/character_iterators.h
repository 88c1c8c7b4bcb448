// Character iterators: a byte range of one encoding read as a sequence of
// character values, and the UTF-8 lead-byte rule they share.
//
// An iterator is a pair of byte positions (current, end) and owns nothing.
// Rules every iterator keeps:
// * It never reads at or past end: a unit or sequence that would cross end
//   is not read. current() yields 0 at end and for data it cannot read.
// * advance() never moves past end; malformed data moves it to end, so a
//   walk over malformed data stops instead of failing.
// * No following byte of a multi-byte sequence is checked here (the string
//   analysis of the conversion engine does that before text is stored).
// All operations are pure and allocation-free; any thread may use them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support {

namespace UTF8 {

// Bytes of the sequence that starts with `lead`: 00-7F 1, 80-BF 0 (a
// continuation byte), C0-DF 2, E0-EF 3, F0-F7 4, F8-FB 5, FC-FF 6.
constexpr std::int32_t sequenceLength(std::uint8_t lead) noexcept {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

// True for a byte 80-BF.
constexpr bool isContinuation(std::uint8_t byte) noexcept { return (byte & 0xC0) == 0x80; }

// The value of the `length` bytes at p (1 to 6): every byte is added to
// value * 64, then the marker bits of the lead and following bytes are
// removed with the offsets of the reference decoding table. The bytes are
// taken as they are.
constexpr std::uint32_t decode(const std::uint8_t* p, std::int32_t length) noexcept {
  constexpr std::uint32_t offsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                        0x03C82080u, 0xFA082080u, 0x82082080u};
  std::uint32_t value = 0;
  for (std::int32_t i = 0; i < length; ++i) value = (value << 6) + p[i];
  return value - offsets[length - 1];
}

// Bytes of the encoded form of `value`: 1 below 80, 2 below 800, 3 below
// 10000, 4 below 200000, 5 below 4000000, else 6 (values up to 7FFFFFFF).
constexpr std::int32_t encodedLength(std::uint32_t value) noexcept {
  if (value < 0x80) return 1;
  if (value < 0x800) return 2;
  if (value < 0x10000) return 3;
  if (value < 0x200000) return 4;
  if (value < 0x4000000) return 5;
  return 6;
}

// Writes the encodedLength(value) bytes of `value` (at most 7FFFFFFF) at
// out and returns their count.
constexpr std::int32_t encode(std::uint32_t value, std::uint8_t* out) noexcept {
  constexpr std::uint8_t leads[7] = {0, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  const std::int32_t length = encodedLength(value);
  for (std::int32_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<std::uint8_t>(0x80 | (value & 0x3F));
    value >>= 6;
  }
  out[0] = static_cast<std::uint8_t>(leads[length] | value);
  return length;
}

}  // namespace UTF8

// The part every iterator shares: the two positions.
class ByteRange {
 public:
  ByteRange(const void* begin, const void* end) noexcept
      : cur_(static_cast<const std::uint8_t*>(begin)),
        end_(static_cast<const std::uint8_t*>(end)) {}
  ByteRange(const void* begin, std::size_t bytes) noexcept
      : ByteRange(begin, static_cast<const std::uint8_t*>(begin) + bytes) {}

  const std::uint8_t* position() const noexcept { return cur_; }
  const std::uint8_t* end() const noexcept { return end_; }
  std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - cur_); }

 protected:
  const std::uint8_t* cur_;
  const std::uint8_t* end_;
};

// 8-bit text: one byte is one character, value 0-255.
class ASCIIIterator : public ByteRange {
 public:
  using ByteRange::ByteRange;
  bool atEnd() const noexcept { return cur_ >= end_; }
  std::uint32_t current() const noexcept { return atEnd() ? 0 : *cur_; }
  void advance() noexcept {
    if (!atEnd()) ++cur_;
  }
};

// Fixed-width units of `Width` bytes (2 or 4), big-endian or little-endian.
// A trailing partial unit counts as end.
template <std::size_t Width, bool BigEndian>
class FixedUnitIterator : public ByteRange {
 public:
  using ByteRange::ByteRange;
  bool atEnd() const noexcept { return remaining() < Width; }
  std::uint32_t current() const noexcept {
    if (atEnd()) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < Width; ++i) {
      value = (value << 8) | cur_[BigEndian ? i : Width - 1 - i];
    }
    return value;
  }
  void advance() noexcept { cur_ = atEnd() ? end_ : cur_ + Width; }
};

using UCS2BEIterator = FixedUnitIterator<2, true>;
using UCS2LEIterator = FixedUnitIterator<2, false>;
using UCS4BEIterator = FixedUnitIterator<4, true>;
using UCS4LEIterator = FixedUnitIterator<4, false>;

// UTF-8: one sequence is one character, decoded without surrogate handling.
class UTF8Iterator : public ByteRange {
 public:
  using ByteRange::ByteRange;
  bool atEnd() const noexcept { return cur_ >= end_; }
  // 0 at end, for a continuation byte where a character starts, and for a
  // sequence that would run past end.
  std::uint32_t current() const noexcept {
    const std::int32_t length = readableLength();
    return length == 0 ? 0 : UTF8::decode(cur_, length);
  }
  // Moves by the sequence length; a continuation byte or a sequence that
  // would run past end moves to end.
  void advance() noexcept {
    const std::int32_t length = readableLength();
    cur_ = length == 0 ? end_ : cur_ + length;
  }

 protected:
  // The length of the sequence at current, or 0 when it cannot be read.
  std::int32_t readableLength() const noexcept {
    if (atEnd()) return 0;
    const std::int32_t length = UTF8::sequenceLength(*cur_);
    return static_cast<std::size_t>(length) > remaining() ? 0 : length;
  }
};

// CESU-8: UTF-8 sequences in which a supplementary character is the pair of
// its two UTF-16 surrogates, each as a three-byte sequence. A pair reads as
// one character with the combined code point; a lone or broken surrogate
// ends the walk.
class CESU8Iterator : public UTF8Iterator {
 public:
  using UTF8Iterator::UTF8Iterator;

  // As UTF8Iterator::current, except: a low surrogate on its own moves to
  // end and yields 0; a high surrogate followed by a complete three-byte low
  // surrogate yields the supplementary code point; a high surrogate at the
  // very end yields 0 (the iterator stays); any other high surrogate moves
  // to end and yields 0.
  std::uint32_t current() noexcept {
    const std::int32_t length = readableLength();
    if (length == 0) return 0;
    const std::uint32_t value = UTF8::decode(cur_, length);
    if (value < 0xD800 || value > 0xDFFF) return value;
    if (value >= 0xDC00) {
      cur_ = end_;
      return 0;
    }
    const std::uint8_t* next = cur_ + length;
    if (next == end_) return 0;
    if (end_ - next >= 3 && UTF8::sequenceLength(*next) == 3) {
      const std::uint32_t low = UTF8::decode(next, 3);
      if (low >= 0xDC00 && low <= 0xDFFF) return (value - 0xD7F7) * 1024 + low;
    }
    cur_ = end_;
    return 0;
  }

  // Moves by the sequence length; after a three-byte high surrogate (ED
  // A0-AF) also over the following three-byte sequence when a lead E0-EF
  // with three bytes follows, else to end.
  void advance() noexcept {
    const std::int32_t length = readableLength();
    if (length == 0) {
      cur_ = end_;
      return;
    }
    const bool high = length == 3 && cur_[0] == 0xED && cur_[1] >= 0xA0 && cur_[1] <= 0xAF;
    cur_ += length;
    if (high) cur_ = (end_ - cur_ >= 3 && cur_[0] >= 0xE0 && cur_[0] <= 0xEF) ? cur_ + 3 : end_;
  }
};

// Advances `it` over n characters (fewer when it reaches end first).
template <class Iterator>
void skipCharacters(Iterator& it, std::uint64_t n) noexcept {
  for (; n > 0 && !it.atEnd(); --n) it.advance();
}

}  // namespace support
