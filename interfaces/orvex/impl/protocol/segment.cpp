#include "interfaces/orvex/impl/protocol/segment.h"

#include <cstdint>

#include "interfaces/orvex/impl/protocol/layout_fault.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

Segment::Segment(const Packet& packet, std::size_t offset) noexcept {
  if (packet.getBuffer() != nullptr && offset <= packet.getSize() &&
      packet.getSize() - offset >= SegmentHeader::SIZE) {
    packet_ = packet;
    header_ = packet.getBuffer() + offset;
    offset_ = offset;
  }
}

std::size_t Segment::getCheckedEnd(LayoutFault& fault) const noexcept {
  fault = LayoutFault::NONE;
  if (!isValid() || !packet_.hasHeader()) {
    fault = LayoutFault::NO_PACKET_HEADER;
    return 0;
  }
  const bool swapped = packet_.isSwapped();
  const std::uint32_t varpartLength = packet_.getOrderedVarpartLength();
  if (varpartLength > packet_.getSize() - PacketHeader::SIZE) {
    fault = LayoutFault::VARPART_PAST_BUFFER;
    return 0;
  }
  const std::size_t varpartEnd = PacketHeader::SIZE + std::size_t{varpartLength};
  if (offset_ < PacketHeader::SIZE || offset_ + SegmentHeader::SIZE > varpartEnd) {
    fault = LayoutFault::SEGMENT_PAST_VARPART;
    return 0;
  }
  const std::int32_t length = loadInt32(header_ + SegmentHeader::SEGMENT_LENGTH, swapped);
  if (length < static_cast<std::int32_t>(SegmentHeader::SIZE)) {
    fault = LayoutFault::SEGMENT_TOO_SHORT;
    return 0;
  }
  if (static_cast<std::size_t>(length) > varpartEnd - offset_) {
    fault = LayoutFault::SEGMENT_PAST_VARPART;
    return 0;
  }
  if (loadUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS, swapped) > SegmentHeader::MAX_PARTS) {
    fault = LayoutFault::TOO_MANY_PARTS;
    return 0;
  }
  return offset_ + static_cast<std::size_t>(length);
}

namespace {

// Whether the part at buffer offset `at` (at most `end`, the end of its
// segment) has its header and data before end: NONE, or the fault.
LayoutFault checkPartAt(const std::uint8_t* buffer, std::size_t at, std::size_t end,
                        bool swapped) noexcept {
  if (at + PartHeader::SIZE > end) return LayoutFault::PART_HEADER_PAST_SEGMENT;
  const std::int32_t length = loadInt32(buffer + at + PartHeader::BUFFER_LENGTH, swapped);
  if (length < 0) return LayoutFault::NEGATIVE_BUFFER_LENGTH;
  if (static_cast<std::size_t>(length) > end - at - PartHeader::SIZE) {
    return LayoutFault::PART_DATA_PAST_SEGMENT;
  }
  return LayoutFault::NONE;
}

}  // namespace

Part Segment::partAt(std::size_t at, std::size_t end, LayoutFault* fault) const noexcept {
  std::uint8_t* buffer = packet_.getBuffer();
  const LayoutFault found = checkPartAt(buffer, at, end, packet_.isSwapped());
  if (found != LayoutFault::NONE) {
    reportLayoutFault(fault, found);
    return Part();
  }
  return Part(buffer + at, buffer + packet_.getSize());
}

Part Segment::getFirstPart(LayoutFault* fault) const noexcept {
  reportLayoutFault(fault, LayoutFault::NONE);
  LayoutFault found = LayoutFault::NONE;
  const std::size_t end = getCheckedEnd(found);
  if (end == 0) {
    reportLayoutFault(fault, found);
    return Part();
  }
  if (loadUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS, packet_.isSwapped()) == 0) return Part();
  return partAt(offset_ + SegmentHeader::SIZE, end, fault);
}

Part Segment::getNextPart(const Part& part, LayoutFault* fault) const noexcept {
  if (!part.isValid()) return getFirstPart(fault);
  reportLayoutFault(fault, LayoutFault::NONE);
  LayoutFault found = LayoutFault::NONE;
  const std::size_t end = getCheckedEnd(found);
  if (end == 0) {
    reportLayoutFault(fault, found);
    return Part();
  }
  const bool swapped = packet_.isSwapped();
  if (loadUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS, swapped) == 1) return Part();
  // Only a part of this segment has a next part here.
  const auto base = reinterpret_cast<std::uintptr_t>(packet_.getBuffer());
  const auto at = reinterpret_cast<std::uintptr_t>(part.getHeader());
  if (at < base + offset_ + SegmentHeader::SIZE || at + PartHeader::SIZE > base + end) {
    return Part();
  }
  const std::size_t current = at - base;
  const std::int32_t length = loadInt32(part.getHeader() + PartHeader::BUFFER_LENGTH, swapped);
  if (length < 0) {
    reportLayoutFault(fault, LayoutFault::NEGATIVE_BUFFER_LENGTH);
    return Part();
  }
  const std::uint64_t next =
      current + PartHeader::SIZE + padded(static_cast<std::uint32_t>(length));
  if (next >= end) return Part();
  return partAt(static_cast<std::size_t>(next), end, fault);
}

bool SegmentCursor::next() noexcept {
  if (fault_ != LayoutFault::NONE || !packet_.hasHeader()) {
    if (fault_ == LayoutFault::NONE) fault_ = LayoutFault::NO_PACKET_HEADER;
    return false;
  }
  const std::uint16_t announced =
      loadUInt16(packet_.getBuffer() + PacketHeader::NUMBER_OF_SEGMENTS, packet_.isSwapped());
  if (steps_ >= announced) return false;
  LayoutFault found = LayoutFault::NONE;
  const Segment next =
      steps_ == 0 ? packet_.getFirstSegment(&found) : packet_.getNextSegment(segment_, &found);
  if (!next.isValid()) {
    fault_ = found != LayoutFault::NONE ? found : LayoutFault::SEGMENTS_MISSING;
    return false;
  }
  segment_ = next;
  index_ = steps_++;
  return true;
}

bool PartCursor::next() noexcept {
  if (fault_ != LayoutFault::NONE) return false;
  const Packet& packet = segment_.getPacket();
  std::uint8_t* buffer = packet.getBuffer();
  const bool swapped = packet.isSwapped();
  std::size_t at = 0;
  if (steps_ == 0) {
    // getFirstPart: the frame, the announced count, the part after the
    // segment header.
    LayoutFault found = LayoutFault::NONE;
    end_ = segment_.getCheckedEnd(found);
    if (end_ == 0) {
      fault_ = found;
      return false;
    }
    announced_ = loadUInt16(segment_.getHeader() + SegmentHeader::NUMBER_OF_PARTS, swapped);
    if (announced_ == 0) return false;
    at = segment_.getOffsetInBuffer() + SegmentHeader::SIZE;
  } else {
    // getNextPart: after the current part (whose header lies before end_)
    // and its padded data, when that is still before the segment's end.
    if (steps_ >= announced_) return false;
    const std::int32_t length = loadInt32(buffer + at_ + PartHeader::BUFFER_LENGTH, swapped);
    if (length < 0) {
      fault_ = LayoutFault::NEGATIVE_BUFFER_LENGTH;
      return false;
    }
    const std::uint64_t next = at_ + PartHeader::SIZE + padded(static_cast<std::uint32_t>(length));
    if (next >= end_) {
      fault_ = LayoutFault::PARTS_MISSING;
      return false;
    }
    at = static_cast<std::size_t>(next);
  }
  const LayoutFault found = checkPartAt(buffer, at, end_, swapped);
  if (found != LayoutFault::NONE) {
    fault_ = found;
    return false;
  }
  part_ = Part(buffer + at, buffer + packet.getSize());
  at_ = at;
  index_ = steps_++;
  return true;
}

}  // namespace Communication::Protocol
