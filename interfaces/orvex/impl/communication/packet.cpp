#include "interfaces/orvex/impl/communication/packet.h"

#include "interfaces/orvex/impl/communication/segment.h"
#include "interfaces/orvex/impl/communication/wire_bytes.h"

namespace Communication::Protocol {

namespace {

void report(LayoutFault* out, LayoutFault fault) noexcept {
  if (out != nullptr) *out = fault;
}

}  // namespace

Packet::Packet(std::uint8_t* buffer, std::size_t size, std::int32_t byteOrder) noexcept
    : buffer_(buffer), size_(buffer != nullptr ? size : 0), byteOrder_(byteOrder) {}

std::int64_t Packet::getSessionId() const noexcept {
  return hasHeader() ? loadInt64(buffer_ + PacketHeader::SESSION_ID) : 0;
}
void Packet::setSessionId(std::int64_t id) noexcept {
  if (hasHeader()) storeInt64(buffer_ + PacketHeader::SESSION_ID, id);
}
std::int32_t Packet::getPacketCount() const noexcept {
  return hasHeader() ? loadInt32(buffer_ + PacketHeader::PACKET_COUNT) : 0;
}
void Packet::setPacketCount(std::int32_t count) noexcept {
  if (hasHeader()) storeInt32(buffer_ + PacketHeader::PACKET_COUNT, count);
}
std::uint32_t Packet::getVarpartLength() const noexcept {
  return hasHeader() ? loadUInt32(buffer_ + PacketHeader::VARPART_LENGTH) : 0;
}
void Packet::setVarpartLength(std::uint32_t length) noexcept {
  if (hasHeader()) storeUInt32(buffer_ + PacketHeader::VARPART_LENGTH, length);
}
std::uint32_t Packet::getVarpartSize() const noexcept {
  return hasHeader() ? loadUInt32(buffer_ + PacketHeader::VARPART_SIZE) : 0;
}
void Packet::setVarpartSize(std::uint32_t size) noexcept {
  if (hasHeader()) storeUInt32(buffer_ + PacketHeader::VARPART_SIZE, size);
}
std::uint16_t Packet::getNumberOfSegments() const noexcept {
  return hasHeader() ? loadUInt16(buffer_ + PacketHeader::NUMBER_OF_SEGMENTS) : 0;
}
void Packet::setNumberOfSegments(std::uint16_t count) noexcept {
  if (hasHeader()) storeUInt16(buffer_ + PacketHeader::NUMBER_OF_SEGMENTS, count);
}
std::uint8_t Packet::getPacketOptions() const noexcept {
  return hasHeader() ? buffer_[PacketHeader::PACKET_OPTIONS] : 0;
}
void Packet::setPacketOptions(std::uint8_t options) noexcept {
  if (hasHeader()) buffer_[PacketHeader::PACKET_OPTIONS] = options;
}
std::uint32_t Packet::getCompressedVarpartLength() const noexcept {
  return hasHeader() ? loadUInt32(buffer_ + PacketHeader::COMPRESSED_VARPART_LENGTH) : 0;
}
void Packet::setCompressedVarpartLength(std::uint32_t length) noexcept {
  if (hasHeader()) storeUInt32(buffer_ + PacketHeader::COMPRESSED_VARPART_LENGTH, length);
}

std::uint32_t Packet::getOrderedVarpartLength() const noexcept {
  return hasHeader() ? loadUInt32(buffer_ + PacketHeader::VARPART_LENGTH, isSwapped()) : 0;
}

namespace {

// The segment at buffer offset `offset` when its frame fits the varpart
// (Segment::getCheckedEnd); else none with the fault.
Segment checkedSegment(const Packet& packet, std::size_t offset, LayoutFault* fault) noexcept {
  Segment segment(packet, offset);
  LayoutFault found = LayoutFault::NONE;
  if (segment.getCheckedEnd(found) == 0) {
    report(fault, found);
    return Segment();
  }
  return segment;
}

}  // namespace

Segment Packet::getFirstSegment(LayoutFault* fault) const noexcept {
  report(fault, LayoutFault::NONE);
  if (!hasHeader()) {
    report(fault, LayoutFault::NO_PACKET_HEADER);
    return Segment();
  }
  const std::uint32_t varpartLength = getOrderedVarpartLength();
  if (varpartLength > size_ - PacketHeader::SIZE) {
    report(fault, LayoutFault::VARPART_PAST_BUFFER);
    return Segment();
  }
  if (loadUInt16(buffer_ + PacketHeader::NUMBER_OF_SEGMENTS, isSwapped()) == 0) {
    return Segment();
  }
  if (varpartLength < SegmentHeader::SIZE) {
    report(fault, LayoutFault::VARPART_TOO_SHORT);
    return Segment();
  }
  return checkedSegment(*this, PacketHeader::SIZE, fault);
}

Segment Packet::getNextSegment(const Segment& segment, LayoutFault* fault) const noexcept {
  report(fault, LayoutFault::NONE);
  if (!segment.isValid() || segment.getPacket().getBuffer() != buffer_) return Segment();
  LayoutFault found = LayoutFault::NONE;
  const std::size_t next = segment.getCheckedEnd(found);
  if (next == 0) {
    report(fault, found);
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
