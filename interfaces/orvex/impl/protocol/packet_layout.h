// The frame of every request and reply packet: a 32-byte packet header, then
// the varpart of segments; a segment is a 24-byte segment header and its
// parts; a part is a 16-byte part header and its data, padded with zero bytes
// to a multiple of 8. Every multi-byte field is little-endian
// (wire_bytes.h). docs/wire-protocol.md has the tables.
//
// This file holds the offsets of the header fields and the two layout rules
// that every writer and reader shares: padding, and the 16-bit argument count
// that gives way to a 32-bit one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Communication::Protocol {

// The byte-order flag of a packet view: 1, the wire's own order, is the only
// value the library creates views with; any other value makes the segment and
// part navigation read the header fields byte-swapped.
constexpr std::int32_t NATIVE_BYTE_ORDER = 1;

struct PacketHeader {
  static constexpr std::size_t SIZE = 32;
  static constexpr std::size_t SESSION_ID = 0;           // int64
  static constexpr std::size_t PACKET_COUNT = 8;         // int32
  static constexpr std::size_t VARPART_LENGTH = 12;      // uint32: bytes used after the header
  static constexpr std::size_t VARPART_SIZE = 16;        // uint32: bytes available after it
  static constexpr std::size_t NUMBER_OF_SEGMENTS = 20;  // uint16
  static constexpr std::size_t PACKET_OPTIONS = 22;      // uint8
  static constexpr std::size_t RESERVED = 23;            // uint8, 0
  static constexpr std::size_t COMPRESSED_VARPART_LENGTH = 24;  // uint32
  static constexpr std::size_t RESERVED_TAIL = 28;              // 4 bytes, 0

  // Packet option bit: the varpart after the first segment header is
  // compressed. The client sets no other bit.
  static constexpr std::uint8_t COMPRESSED = 2;
};

struct SegmentHeader {
  static constexpr std::size_t SIZE = 24;
  static constexpr std::size_t SEGMENT_LENGTH = 0;    // int32: header, part headers, padded data
  static constexpr std::size_t SEGMENT_OFFSET = 4;    // int32: from the start of the varpart
  static constexpr std::size_t NUMBER_OF_PARTS = 8;   // uint16, at most MAX_PARTS
  static constexpr std::size_t SEGMENT_NUMBER = 10;   // int16, 1-based
  static constexpr std::size_t SEGMENT_KIND = 12;     // uint8
  static constexpr std::size_t MESSAGE_TYPE = 13;     // uint8, requests; reserved in replies
  static constexpr std::size_t COMMIT = 14;           // uint8, requests
  static constexpr std::size_t FUNCTION_CODE = 14;    // int16, replies
  static constexpr std::size_t COMMAND_OPTIONS = 15;  // uint8, requests
  static constexpr std::size_t RESERVED = 16;         // 8 bytes, 0

  static constexpr std::uint32_t MAX_PARTS = 32767;
};

struct PartHeader {
  static constexpr std::size_t SIZE = 16;
  static constexpr std::size_t PART_KIND = 0;           // uint8
  static constexpr std::size_t PART_ATTRIBUTES = 1;     // uint8
  static constexpr std::size_t ARGUMENT_COUNT = 2;      // int16; -1: the big count holds it
  static constexpr std::size_t BIG_ARGUMENT_COUNT = 4;  // int32; 0 beside a 16-bit count
  static constexpr std::size_t BUFFER_LENGTH = 8;       // int32: data bytes, without padding
  static constexpr std::size_t BUFFER_SIZE = 12;        // int32: data bytes the part may use
  // The largest buffer size a request part announces: the largest multiple
  // of 8 that the int32 field holds.
  static constexpr std::uint64_t MAX_BUFFER_SIZE = 0x7FFFFFF8;
};

// Parts and their data are aligned to 8 bytes.
constexpr std::size_t PART_ALIGNMENT = 8;

// n rounded up to a multiple of 8 (no overflow for any 32-bit n).
constexpr std::uint64_t padded(std::uint64_t n) noexcept { return (n + 7) & ~std::uint64_t{7}; }
// n rounded down to a multiple of 8.
constexpr std::uint64_t alignedDown(std::uint64_t n) noexcept { return n & ~std::uint64_t{7}; }

// The two argument count fields of a part header that carry `count`: the
// 16-bit field for counts 0 to 32,766, else -1 there and the count in the
// big field (so every count reads back as itself).
struct ArgumentCountFields {
  std::int16_t argumentCount;
  std::int32_t bigArgumentCount;
};
constexpr ArgumentCountFields argumentCountFields(std::int32_t count) noexcept {
  if (count >= 0 && count <= 32766) return {static_cast<std::int16_t>(count), 0};
  return {-1, count};
}
// The count that the two fields carry: the big field when the 16-bit one is
// -1, else the 16-bit field, sign-extended.
constexpr std::int32_t argumentCountOf(std::int16_t argumentCount,
                                       std::int32_t bigArgumentCount) noexcept {
  return argumentCount == -1 ? bigArgumentCount : argumentCount;
}

}  // namespace Communication::Protocol
