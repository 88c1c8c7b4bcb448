#include "interfaces/orvex/impl/protocol/packet.h"

#include "interfaces/orvex/impl/protocol/layout_fault.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

namespace {

// The segment at buffer offset `offset` when its frame fits the varpart
// (Segment::getCheckedEnd); else none with the fault.
Segment checkedSegment(const Packet& packet, std::size_t offset, LayoutFault* fault) noexcept {
  Segment segment(packet, offset);
  LayoutFault found = LayoutFault::NONE;
  if (segment.getCheckedEnd(found) == 0) {
    reportLayoutFault(fault, found);
    return Segment();
  }
  return segment;
}

}  // namespace

Segment Packet::getFirstSegment(LayoutFault* fault) const noexcept {
  reportLayoutFault(fault, LayoutFault::NONE);
  if (!hasHeader()) {
    reportLayoutFault(fault, LayoutFault::NO_PACKET_HEADER);
    return Segment();
  }
  const std::uint32_t varpartLength = getOrderedVarpartLength();
  if (varpartLength > size_ - PacketHeader::SIZE) {
    reportLayoutFault(fault, LayoutFault::VARPART_PAST_BUFFER);
    return Segment();
  }
  if (loadUInt16(buffer_ + PacketHeader::NUMBER_OF_SEGMENTS, isSwapped()) == 0) {
    return Segment();
  }
  if (varpartLength < SegmentHeader::SIZE) {
    reportLayoutFault(fault, LayoutFault::VARPART_TOO_SHORT);
    return Segment();
  }
  return checkedSegment(*this, PacketHeader::SIZE, fault);
}

Segment Packet::getNextSegment(const Segment& segment, LayoutFault* fault) const noexcept {
  reportLayoutFault(fault, LayoutFault::NONE);
  if (!segment.isValid() || segment.getPacket().getBuffer() != buffer_) return Segment();
  LayoutFault found = LayoutFault::NONE;
  const std::size_t next = segment.getCheckedEnd(found);
  if (next == 0) {
    reportLayoutFault(fault, found);
    return Segment();
  }
  // getCheckedEnd keeps every segment inside the varpart, itself inside the
  // buffer, so this end is reachable without overflow.
  const std::size_t varpartEnd = PacketHeader::SIZE + getOrderedVarpartLength();
  if (next + SegmentHeader::SIZE > varpartEnd) return Segment();
  return checkedSegment(*this, next, fault);
}

Segment Packet::getSegmentByNumber(std::int16_t number) const noexcept {
  for (Segment s = getFirstSegment(); s.isValid(); s = getNextSegment(s)) {
    if (loadInt16(s.getHeader() + SegmentHeader::SEGMENT_NUMBER, isSwapped()) == number) return s;
  }
  return Segment();
}

}  // namespace Communication::Protocol
