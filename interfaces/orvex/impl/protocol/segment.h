// Communication::Protocol::Segment, the view on one segment of a packet: the
// 24-byte segment header (packet_layout.h) and the navigation to its parts.
// The request segment (message type, commit flag, command options) and the
// reply segment (function code) share this header; RequestSegment and
// ReplySegment build on this view.
//
// Rules this view keeps:
// * It holds the packet view and the segment's offset in the buffer; the
//   header getters give 0, and the setters do nothing, without segment.
// * A segment handed out by the navigation (Packet::getFirstSegment,
//   getNextSegment, SegmentCursor) had, when it was handed out, a length of
//   at least 24 that ends within the varpart and at most 32,767 parts.
// * Part navigation reads the header fields in the packet's byte order and
//   hands out only parts whose header and data lie inside the segment (their
//   padding may reach past the end of the last segment by up to 7 bytes);
//   otherwise none, with the LayoutFault. Part views may touch the bytes up
//   to the end of the packet buffer (where a request part's buffer size
//   reaches).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/layout_fault.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

class Segment {
 public:
  // A view without segment.
  Segment() noexcept = default;
  // A view on the segment header at `offset` of the packet buffer (32 for
  // the first segment); without segment when the 24 header bytes do not lie
  // in the buffer. Nothing is checked beyond that: navigation checks frames.
  Segment(const Packet& packet, std::size_t offset) noexcept;

  bool isValid() const noexcept { return header_ != nullptr; }
  std::uint8_t* getHeader() const noexcept { return header_; }
  const Packet& getPacket() const noexcept { return packet_; }
  // The header's offset from the start of the packet buffer.
  std::size_t getOffsetInBuffer() const noexcept { return offset_; }

  // ---- Header fields (the wire's order) ----

  // A view with segment has its 24 header bytes in the buffer, so these
  // read and write at fixed offsets without further check.

  std::int32_t getSegmentLength() const noexcept {
    return isValid() ? loadInt32(header_ + SegmentHeader::SEGMENT_LENGTH) : 0;
  }
  void setSegmentLength(std::int32_t length) noexcept {
    if (isValid()) storeInt32(header_ + SegmentHeader::SEGMENT_LENGTH, length);
  }
  std::int32_t getSegmentOffset() const noexcept {
    return isValid() ? loadInt32(header_ + SegmentHeader::SEGMENT_OFFSET) : 0;
  }
  void setSegmentOffset(std::int32_t offset) noexcept {
    if (isValid()) storeInt32(header_ + SegmentHeader::SEGMENT_OFFSET, offset);
  }
  std::uint16_t getNumberOfParts() const noexcept {
    return isValid() ? loadUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS) : 0;
  }
  void setNumberOfParts(std::uint16_t count) noexcept {
    if (isValid()) storeUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS, count);
  }
  std::int16_t getSegmentNumber() const noexcept {
    return isValid() ? loadInt16(header_ + SegmentHeader::SEGMENT_NUMBER) : 0;
  }
  void setSegmentNumber(std::int16_t number) noexcept {
    if (isValid()) storeInt16(header_ + SegmentHeader::SEGMENT_NUMBER, number);
  }
  std::uint8_t getSegmentKind() const noexcept {
    return isValid() ? header_[SegmentHeader::SEGMENT_KIND] : 0;
  }
  void setSegmentKind(std::uint8_t kind) noexcept {
    if (isValid()) header_[SegmentHeader::SEGMENT_KIND] = kind;
  }
  // Request segments.
  std::uint8_t getMessageType() const noexcept {
    return isValid() ? header_[SegmentHeader::MESSAGE_TYPE] : 0;
  }
  void setMessageType(std::uint8_t type) noexcept {
    if (isValid()) header_[SegmentHeader::MESSAGE_TYPE] = type;
  }
  std::uint8_t getCommit() const noexcept { return isValid() ? header_[SegmentHeader::COMMIT] : 0; }
  void setCommit(std::uint8_t commit) noexcept {
    if (isValid()) header_[SegmentHeader::COMMIT] = commit;
  }
  std::uint8_t getCommandOptions() const noexcept {
    return isValid() ? header_[SegmentHeader::COMMAND_OPTIONS] : 0;
  }
  void setCommandOptions(std::uint8_t options) noexcept {
    if (isValid()) header_[SegmentHeader::COMMAND_OPTIONS] = options;
  }
  // Reply segments.
  std::int16_t getFunctionCode() const noexcept {
    return isValid() ? loadInt16(header_ + SegmentHeader::FUNCTION_CODE) : 0;
  }
  void setFunctionCode(std::int16_t code) noexcept {
    if (isValid()) storeInt16(header_ + SegmentHeader::FUNCTION_CODE, code);
  }

  // ---- Part navigation ----

  // The first part, right after the segment header. None, without fault,
  // when the segment announces no part; none with a fault when the segment
  // is not sound, has no room for a part header (a length below 40), or the
  // part's header or data does not fit in it.
  Part getFirstPart(LayoutFault* fault = nullptr) const noexcept;
  // The part after `part` (its header + 16 + its padded buffer length); the
  // first part when `part` is a view without part. None, without fault, when
  // the segment announces 1 part, or the next part would begin at or after
  // the segment's end; none with a fault when its header or data does not
  // fit in the segment. The number of parts is not consulted otherwise
  // (PartCursor does that).
  Part getNextPart(const Part& part, LayoutFault* fault = nullptr) const noexcept;

  // The end of the segment as an offset in the buffer: offset + segment
  // length (in the packet's byte order) when the segment is sound (see
  // above), else 0 with `fault` set.
  std::size_t getCheckedEnd(LayoutFault& fault) const noexcept;

 private:
  Part partAt(std::size_t at, std::size_t end, LayoutFault* fault) const noexcept;

  Packet packet_;
  std::uint8_t* header_ = nullptr;  // null: no segment
  std::size_t offset_ = 0;          // of header_ from the buffer start
};

// Walks the segments of a packet in order: at most the number of segments
// the packet header announces, stopping early at a fault.
//
//   for (SegmentCursor c(packet); c.next();) use(c.segment());
//   if (c.fault() != LayoutFault::NONE) ... the layout is broken
class SegmentCursor {
 public:
  explicit SegmentCursor(const Packet& packet) noexcept : packet_(packet) {}
  // Moves to the next segment; false when the announced segments are done
  // or the next one is refused. Announced segments that are missing
  // (nothing more fits the varpart) are the fault SEGMENTS_MISSING.
  bool next() noexcept;
  const Segment& segment() const noexcept { return segment_; }
  // 0-based index of the current segment.
  std::uint32_t index() const noexcept { return index_; }
  LayoutFault fault() const noexcept { return fault_; }

 private:
  Packet packet_;
  Segment segment_;
  std::uint32_t index_ = 0;
  std::uint32_t steps_ = 0;  // segments handed out so far
  LayoutFault fault_ = LayoutFault::NONE;
};

// Walks the parts of a segment in order: at most the number of parts the
// segment header announces, stopping early at a fault. Announced parts that
// are missing (the next would begin at or after the segment's end) are the
// fault PARTS_MISSING. The parts and faults are those of getFirstPart and
// getNextPart; the segment's frame is checked once, at the first step, and
// every later step stays inside the segment end found then (the length of
// the current part is read at the step after it, as getNextPart reads it).
class PartCursor {
 public:
  explicit PartCursor(const Segment& segment) noexcept : segment_(segment) {}
  bool next() noexcept;
  const Part& part() const noexcept { return part_; }
  std::uint32_t index() const noexcept { return index_; }
  LayoutFault fault() const noexcept { return fault_; }

 private:
  Segment segment_;
  Part part_;
  std::size_t at_ = 0;   // offset of the current part in the buffer
  std::size_t end_ = 0;  // end of the segment (its checked frame)
  std::uint32_t announced_ = 0;
  std::uint32_t index_ = 0;
  std::uint32_t steps_ = 0;
  LayoutFault fault_ = LayoutFault::NONE;
};

}  // namespace Communication::Protocol
