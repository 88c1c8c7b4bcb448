// The value length header in front of a variable-length value on the wire
// (docs/wire-protocol.md, "Value length header"): the one reader, writer and
// sizer of it. Every part, row and value reader of the library reads the
// header here, and every writer writes it here.
//
//   first byte    header   what follows
//   0 .. 245      1        the value: the first byte is its length
//   246           3        a uint16 length (little-endian), then the value
//   247           5        an int32 length (little-endian, 0 .. 2^31 - 1), then the value
//   255           1        nothing: the value is NULL
//   248 .. 254             reserved: no value can be read
//
// A writer takes the shortest form: one byte up to 245, the 2-byte form up
// to 65,535, the 4-byte form above (or, asked for, the 4-byte form for any
// length, so that the length can be rewritten in place later).
//
// The reader takes the end of the bytes it may look at and never reads at
// or past it. Everything here is inline and allocation-free: the row reader
// calls it for every value.
#pragma once

#include <cstdint>

namespace ORVEX::WireTypes {

inline constexpr std::uint8_t LENGTH_HEADER_MAX_SHORT = 245;  // the longest one-byte length
inline constexpr std::uint8_t LENGTH_HEADER_UINT16 = 246;     // a 2-byte length follows
inline constexpr std::uint8_t LENGTH_HEADER_INT32 = 247;      // a 4-byte length follows
inline constexpr std::uint8_t LENGTH_HEADER_NULL = 255;       // NULL
// The longest value a header can announce (the 4-byte length is signed).
inline constexpr std::uint32_t LENGTH_HEADER_MAX_LENGTH = 0x7FFFFFFF;
// The bytes of the longest header.
inline constexpr std::uint32_t LENGTH_HEADER_MAX_SIZE = 5;

// What the reader found.
struct LengthHeader {
  enum class Status : std::uint8_t {
    Value,     // a value of `length` bytes follows the `size` bytes of the header
    Null,      // the NULL header (size 1, length 0)
    CutShort,  // the header runs past the end (size and length 0)
    Reserved,  // a reserved first byte, or a 4-byte length above 2^31 - 1 (size and length 0)
  };
  Status status = Status::CutShort;
  std::uint8_t size = 0;     // bytes of the header
  std::uint32_t length = 0;  // bytes of the value behind it

  bool isValue() const noexcept { return status == Status::Value; }
  bool isNull() const noexcept { return status == Status::Null; }
  bool failed() const noexcept { return status == Status::CutShort || status == Status::Reserved; }
  // Whether the header and its value end within `available` bytes from
  // the header's start (a NULL header always does when read).
  bool fitsWithin(std::uint64_t available) const noexcept {
    return !failed() && std::uint64_t{size} + length <= available;
  }
};

// Reads the header at `at`; the bytes from `at` up to (not including) `end`
// may be read. An empty range (or a null `at`) is cut short.
[[gnu::always_inline]] inline LengthHeader readLengthHeader(const std::uint8_t* at,
                                                            const std::uint8_t* end) noexcept {
  using S = LengthHeader::Status;
  if (at == nullptr || at >= end) return {S::CutShort, 0, 0};
  const std::uint8_t first = at[0];
  if (first <= LENGTH_HEADER_MAX_SHORT) return {S::Value, 1, first};
  const auto available = static_cast<std::uint64_t>(end - at);
  switch (first) {
    case LENGTH_HEADER_UINT16:
      if (available < 3) return {S::CutShort, 0, 0};
      return {S::Value, 3, static_cast<std::uint32_t>(at[1] | (std::uint32_t{at[2]} << 8))};
    case LENGTH_HEADER_INT32: {
      if (available < 5) return {S::CutShort, 0, 0};
      const std::uint32_t length = at[1] | (std::uint32_t{at[2]} << 8) |
                                   (std::uint32_t{at[3]} << 16) | (std::uint32_t{at[4]} << 24);
      if (length > LENGTH_HEADER_MAX_LENGTH) return {S::Reserved, 0, 0};
      return {S::Value, 5, length};
    }
    case LENGTH_HEADER_NULL:
      return {S::Null, 1, 0};
    default:
      return {S::Reserved, 0, 0};
  }
}

// The bytes of the header a writer puts in front of a value of `length`
// bytes: 1, 3 or 5 (always 5 with `longForm`). `length` is at most
// LENGTH_HEADER_MAX_LENGTH.
constexpr std::uint32_t lengthHeaderSize(std::uint64_t length, bool longForm = false) noexcept {
  if (longForm || length > 0xFFFF) return 5;
  return length <= LENGTH_HEADER_MAX_SHORT ? 1 : 3;
}

// Writes that header at `out`, which has room for lengthHeaderSize(length,
// longForm) bytes; returns the bytes written.
inline std::uint32_t writeLengthHeader(std::uint8_t* out, std::uint32_t length,
                                       bool longForm = false) noexcept {
  const std::uint32_t size = lengthHeaderSize(length, longForm);
  if (size == 1) {
    out[0] = static_cast<std::uint8_t>(length);
  } else if (size == 3) {
    out[0] = LENGTH_HEADER_UINT16;
    out[1] = static_cast<std::uint8_t>(length);
    out[2] = static_cast<std::uint8_t>(length >> 8);
  } else {
    out[0] = LENGTH_HEADER_INT32;
    for (std::uint32_t i = 0; i < 4; ++i) out[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  }
  return size;
}

}  // namespace ORVEX::WireTypes
