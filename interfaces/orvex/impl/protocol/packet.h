// Communication::Protocol::Packet, the view on one packet buffer: the
// 32-byte packet header (packet_layout.h) and the navigation to the segments
// of the varpart.
//
// Rules this view keeps:
// * It holds the buffer's address, the number of bytes that may be touched
//   (the bytes received, or the whole buffer of a request) and the
//   byte-order flag (1: the wire's order; every view the library creates has
//   1). Nothing outside [buffer, buffer + size) is read or written.
// * The header getters read the wire's order (as the request side and reply
//   validation do); they give 0, and the setters do nothing, when the
//   32 header bytes do not lie in the buffer.
// * Segment navigation reads the header fields in the view's byte order and
//   hands out only segments whose frame fits the varpart (segment.h); when
//   the frame does not fit it hands out none and reports the LayoutFault.
// * A view is a small value; it owns nothing.
//
// The library orvex_protocol (interfaces/orvex/impl/protocol/) holds the wire protocol: pure views
// on packet bytes (packets, segments, parts and their contents), request building (with the field
// writer of the parameters part), reply validation and reading, the vocabulary and the packet
// trace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/layout_fault.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

class Segment;

class Packet {
 public:
  // A view without buffer.
  Packet() noexcept = default;
  // A view on `size` bytes at `buffer`.
  Packet(std::uint8_t* buffer, std::size_t size,
         std::int32_t byteOrder = NATIVE_BYTE_ORDER) noexcept
      : buffer_(buffer), size_(buffer != nullptr ? size : 0), byteOrder_(byteOrder) {}

  std::uint8_t* getBuffer() const noexcept { return buffer_; }
  std::size_t getSize() const noexcept { return size_; }
  std::int32_t getByteOrder() const noexcept { return byteOrder_; }
  // True when navigation reads the header fields byte-swapped (flag not 1).
  bool isSwapped() const noexcept { return byteOrder_ != NATIVE_BYTE_ORDER; }
  // True when the buffer holds the 32 header bytes.
  bool hasHeader() const noexcept { return buffer_ != nullptr && size_ >= PacketHeader::SIZE; }

  // ---- Header fields ----

  // The 32 header bytes lie in the buffer when hasHeader, so these read and
  // write at fixed offsets without further check.

  std::int64_t getSessionId() const noexcept {
    return hasHeader() ? loadInt64(buffer_ + PacketHeader::SESSION_ID) : 0;
  }
  void setSessionId(std::int64_t id) noexcept {
    if (hasHeader()) storeInt64(buffer_ + PacketHeader::SESSION_ID, id);
  }
  std::int32_t getPacketCount() const noexcept {
    return hasHeader() ? loadInt32(buffer_ + PacketHeader::PACKET_COUNT) : 0;
  }
  void setPacketCount(std::int32_t count) noexcept {
    if (hasHeader()) storeInt32(buffer_ + PacketHeader::PACKET_COUNT, count);
  }
  std::uint32_t getVarpartLength() const noexcept {
    return hasHeader() ? loadUInt32(buffer_ + PacketHeader::VARPART_LENGTH) : 0;
  }
  void setVarpartLength(std::uint32_t length) noexcept {
    if (hasHeader()) storeUInt32(buffer_ + PacketHeader::VARPART_LENGTH, length);
  }
  std::uint32_t getVarpartSize() const noexcept {
    return hasHeader() ? loadUInt32(buffer_ + PacketHeader::VARPART_SIZE) : 0;
  }
  void setVarpartSize(std::uint32_t size) noexcept {
    if (hasHeader()) storeUInt32(buffer_ + PacketHeader::VARPART_SIZE, size);
  }
  std::uint16_t getNumberOfSegments() const noexcept {
    return hasHeader() ? loadUInt16(buffer_ + PacketHeader::NUMBER_OF_SEGMENTS) : 0;
  }
  void setNumberOfSegments(std::uint16_t count) noexcept {
    if (hasHeader()) storeUInt16(buffer_ + PacketHeader::NUMBER_OF_SEGMENTS, count);
  }
  std::uint8_t getPacketOptions() const noexcept {
    return hasHeader() ? buffer_[PacketHeader::PACKET_OPTIONS] : 0;
  }
  void setPacketOptions(std::uint8_t options) noexcept {
    if (hasHeader()) buffer_[PacketHeader::PACKET_OPTIONS] = options;
  }
  std::uint32_t getCompressedVarpartLength() const noexcept {
    return hasHeader() ? loadUInt32(buffer_ + PacketHeader::COMPRESSED_VARPART_LENGTH) : 0;
  }
  void setCompressedVarpartLength(std::uint32_t length) noexcept {
    if (hasHeader()) storeUInt32(buffer_ + PacketHeader::COMPRESSED_VARPART_LENGTH, length);
  }

  // ---- Segment navigation (segment.h defines Segment) ----

  // The first segment, at buffer + 32. None, without fault, when the packet
  // announces no segment. None with a fault when the header is missing, the
  // varpart length runs past the buffer, segments are announced but the
  // varpart is shorter than a segment header, or the first segment's frame
  // does not fit the varpart.
  Segment getFirstSegment(LayoutFault* fault = nullptr) const noexcept;
  // The segment after `segment` (at its offset plus its segment length).
  // None, without fault, when no 24-byte header fits before the end of the
  // varpart; none with a fault when that segment's frame does not fit. The
  // number of segments is not consulted (SegmentCursor does that).
  Segment getNextSegment(const Segment& segment, LayoutFault* fault = nullptr) const noexcept;
  // The segment whose segment number is `number`, walking from the first
  // segment by segment length; none when no sound segment has it.
  Segment getSegmentByNumber(std::int16_t number) const noexcept;

  // The varpart length in the view's byte order.
  std::uint32_t getOrderedVarpartLength() const noexcept {
    return hasHeader() ? loadUInt32(buffer_ + PacketHeader::VARPART_LENGTH, isSwapped()) : 0;
  }

 private:
  std::uint8_t* buffer_ = nullptr;
  std::size_t size_ = 0;  // bytes of buffer_ the view may touch
  std::int32_t byteOrder_ = NATIVE_BYTE_ORDER;
};

}  // namespace Communication::Protocol
