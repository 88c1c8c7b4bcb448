#include "interfaces/orvex/impl/communication/segment.h"

#include <cstdint>

#include "interfaces/orvex/impl/communication/wire_bytes.h"

namespace Communication::Protocol {

namespace {

void report(LayoutFault* out, LayoutFault fault) noexcept {
  if (out != nullptr) *out = fault;
}

}  // namespace

Segment::Segment(const Packet& packet, std::size_t offset) noexcept {
  if (packet.getBuffer() != nullptr && offset <= packet.getSize() &&
      packet.getSize() - offset >= SegmentHeader::SIZE) {
    packet_ = packet;
    header_ = packet.getBuffer() + offset;
    offset_ = offset;
  }
}

std::int32_t Segment::getSegmentLength() const noexcept {
  return isValid() ? loadInt32(header_ + SegmentHeader::SEGMENT_LENGTH) : 0;
}
void Segment::setSegmentLength(std::int32_t length) noexcept {
  if (isValid()) storeInt32(header_ + SegmentHeader::SEGMENT_LENGTH, length);
}
std::int32_t Segment::getSegmentOffset() const noexcept {
  return isValid() ? loadInt32(header_ + SegmentHeader::SEGMENT_OFFSET) : 0;
}
void Segment::setSegmentOffset(std::int32_t offset) noexcept {
  if (isValid()) storeInt32(header_ + SegmentHeader::SEGMENT_OFFSET, offset);
}
std::uint16_t Segment::getNumberOfParts() const noexcept {
  return isValid() ? loadUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS) : 0;
}
void Segment::setNumberOfParts(std::uint16_t count) noexcept {
  if (isValid()) storeUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS, count);
}
std::int16_t Segment::getSegmentNumber() const noexcept {
  return isValid() ? loadInt16(header_ + SegmentHeader::SEGMENT_NUMBER) : 0;
}
void Segment::setSegmentNumber(std::int16_t number) noexcept {
  if (isValid()) storeInt16(header_ + SegmentHeader::SEGMENT_NUMBER, number);
}
std::uint8_t Segment::getSegmentKind() const noexcept {
  return isValid() ? header_[SegmentHeader::SEGMENT_KIND] : 0;
}
void Segment::setSegmentKind(std::uint8_t kind) noexcept {
  if (isValid()) header_[SegmentHeader::SEGMENT_KIND] = kind;
}
std::uint8_t Segment::getMessageType() const noexcept {
  return isValid() ? header_[SegmentHeader::MESSAGE_TYPE] : 0;
}
void Segment::setMessageType(std::uint8_t type) noexcept {
  if (isValid()) header_[SegmentHeader::MESSAGE_TYPE] = type;
}
std::uint8_t Segment::getCommit() const noexcept {
  return isValid() ? header_[SegmentHeader::COMMIT] : 0;
}
void Segment::setCommit(std::uint8_t commit) noexcept {
  if (isValid()) header_[SegmentHeader::COMMIT] = commit;
}
std::uint8_t Segment::getCommandOptions() const noexcept {
  return isValid() ? header_[SegmentHeader::COMMAND_OPTIONS] : 0;
}
void Segment::setCommandOptions(std::uint8_t options) noexcept {
  if (isValid()) header_[SegmentHeader::COMMAND_OPTIONS] = options;
}
std::int16_t Segment::getFunctionCode() const noexcept {
  return isValid() ? loadInt16(header_ + SegmentHeader::FUNCTION_CODE) : 0;
}
void Segment::setFunctionCode(std::int16_t code) noexcept {
  if (isValid()) storeInt16(header_ + SegmentHeader::FUNCTION_CODE, code);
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

Part Segment::partAt(std::size_t at, std::size_t end, LayoutFault* fault) const noexcept {
  if (at + PartHeader::SIZE > end) {
    report(fault, LayoutFault::PART_HEADER_PAST_SEGMENT);
    return Part();
  }
  std::uint8_t* buffer = packet_.getBuffer();
  const std::int32_t length =
      loadInt32(buffer + at + PartHeader::BUFFER_LENGTH, packet_.isSwapped());
  if (length < 0) {
    report(fault, LayoutFault::NEGATIVE_BUFFER_LENGTH);
    return Part();
  }
  if (static_cast<std::size_t>(length) > end - at - PartHeader::SIZE) {
    report(fault, LayoutFault::PART_DATA_PAST_SEGMENT);
    return Part();
  }
  return Part(buffer + at, buffer + packet_.getSize());
}

Part Segment::getFirstPart(LayoutFault* fault) const noexcept {
  report(fault, LayoutFault::NONE);
  LayoutFault found = LayoutFault::NONE;
  const std::size_t end = getCheckedEnd(found);
  if (end == 0) {
    report(fault, found);
    return Part();
  }
  if (loadUInt16(header_ + SegmentHeader::NUMBER_OF_PARTS, packet_.isSwapped()) == 0) return Part();
  return partAt(offset_ + SegmentHeader::SIZE, end, fault);
}

Part Segment::getNextPart(const Part& part, LayoutFault* fault) const noexcept {
  if (!part.isValid()) return getFirstPart(fault);
  report(fault, LayoutFault::NONE);
  LayoutFault found = LayoutFault::NONE;
  const std::size_t end = getCheckedEnd(found);
  if (end == 0) {
    report(fault, found);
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
    report(fault, LayoutFault::NEGATIVE_BUFFER_LENGTH);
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
  LayoutFault found = LayoutFault::NONE;
  if (segment_.getCheckedEnd(found) == 0) {
    fault_ = found;
    return false;
  }
  const std::uint16_t announced = loadUInt16(segment_.getHeader() + SegmentHeader::NUMBER_OF_PARTS,
                                             segment_.getPacket().isSwapped());
  if (steps_ >= announced) return false;
  const Part next =
      steps_ == 0 ? segment_.getFirstPart(&found) : segment_.getNextPart(part_, &found);
  if (!next.isValid()) {
    fault_ = found != LayoutFault::NONE ? found : LayoutFault::PARTS_MISSING;
    return false;
  }
  part_ = next;
  index_ = steps_++;
  return true;
}

}  // namespace Communication::Protocol
