#include "interfaces/orvex/impl/protocol/request_packet.h"

#include <algorithm>
#include <cstring>

#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

void RequestPacket::reset(std::size_t bufferSize) noexcept {
  if (!hasHeader()) return;
  std::uint8_t* header = getBuffer();
  // Every field but the varpart size: the 16 bytes before it and the 12
  // after it.
  std::memset(header, 0, PacketHeader::VARPART_SIZE);
  std::memset(header + PacketHeader::NUMBER_OF_SEGMENTS, 0,
              PacketHeader::SIZE - PacketHeader::NUMBER_OF_SEGMENTS);
  if (bufferSize != 0) {
    const std::uint64_t size = std::min<std::uint64_t>(bufferSize, getSize());
    const std::uint64_t varpart = size > PacketHeader::SIZE ? size - PacketHeader::SIZE : 0;
    setVarpartSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(varpart, 0xFFFFFFFFu)));
  }
}

RequestSegment RequestPacket::getFirstSegment() const noexcept {
  return RequestSegment(Segment(*this, PacketHeader::SIZE));
}

RequestSegment RequestPacket::addSegment(std::uint8_t messageType) noexcept {
  if (!hasHeader()) return RequestSegment();
  const std::uint64_t varpartLength = getVarpartLength();
  const std::uint64_t usable =
      std::min<std::uint64_t>(getVarpartSize(), getSize() - PacketHeader::SIZE);
  const std::uint16_t segments = getNumberOfSegments();
  if (varpartLength > usable || usable - varpartLength < SegmentHeader::SIZE ||
      segments == 0xFFFF) {
    return RequestSegment();
  }
  RequestSegment segment(Segment(*this, PacketHeader::SIZE + varpartLength));
  if (!segment.isValid()) return RequestSegment();
  std::memset(segment.getHeader(), 0, SegmentHeader::SIZE);
  setNumberOfSegments(static_cast<std::uint16_t>(segments + 1));
  segment.setSegmentLength(static_cast<std::int32_t>(SegmentHeader::SIZE));
  segment.setSegmentOffset(static_cast<std::int32_t>(varpartLength));
  segment.setSegmentNumber(static_cast<std::int16_t>(segments + 1));
  segment.setSegmentKind(static_cast<std::uint8_t>(SegmentKind::CMD));
  segment.setMessageType(messageType);
  setVarpartLength(static_cast<std::uint32_t>(varpartLength + SegmentHeader::SIZE));
  return segment;
}

std::uint8_t* RequestPacket::addSegmentWithWholePart(std::uint8_t messageType, std::uint8_t kind,
                                                     std::int16_t argumentCount,
                                                     std::uint32_t length,
                                                     RequestSegment& segment) noexcept {
  segment = RequestSegment();
  if (!hasHeader() || argumentCount < 0 || length > PartHeader::MAX_BUFFER_SIZE) return nullptr;
  const std::uint64_t varpartLength = getVarpartLength();
  const std::uint64_t usable =
      std::min<std::uint64_t>(getVarpartSize(), getSize() - PacketHeader::SIZE);
  const std::uint16_t segments = getNumberOfSegments();
  const std::uint64_t partLength = PartHeader::SIZE + padded(length);
  if (varpartLength > usable || usable - varpartLength < SegmentHeader::SIZE + partLength ||
      segments == 0xFFFF) {
    return nullptr;
  }
  RequestSegment fresh(Segment(*this, PacketHeader::SIZE + varpartLength));
  if (!fresh.isValid()) return nullptr;
  std::memset(fresh.getHeader(), 0, SegmentHeader::SIZE);
  const std::uint64_t segmentLength = SegmentHeader::SIZE + partLength;
  fresh.setSegmentLength(static_cast<std::int32_t>(segmentLength));
  fresh.setSegmentOffset(static_cast<std::int32_t>(varpartLength));
  fresh.setNumberOfParts(1);
  fresh.setSegmentNumber(static_cast<std::int16_t>(segments + 1));
  fresh.setSegmentKind(static_cast<std::uint8_t>(SegmentKind::CMD));
  fresh.setMessageType(messageType);
  std::uint8_t* data =
      RequestSegment::writeWholePart(fresh.getHeader() + SegmentHeader::SIZE, kind, argumentCount,
                                     length, usable - varpartLength - SegmentHeader::SIZE);
  setNumberOfSegments(static_cast<std::uint16_t>(segments + 1));
  setVarpartLength(static_cast<std::uint32_t>(varpartLength + segmentLength));
  segment = fresh;
  return data;
}

namespace {

// Stores `value` into the BIGINT option `id` of `profile`.
std::int32_t storeProfileTime(ProfilePart& profile, ProfileElementEnum id,
                              std::int64_t value) noexcept {
  const std::int32_t found = profile.findOption(id);
  if (found != PartStatus::OK) return found;
  if (profile.getOptionType() != static_cast<std::uint8_t>(OptionType::BIGINT)) {
    return PartStatus::REFUSED;
  }
  std::uint8_t* at = profile.getDataAt(profile.getPosition() + 2);
  if (at == nullptr || profile.getDataAt(profile.getPosition() + 10) == nullptr) {
    return PartStatus::REFUSED;
  }
  storeInt64(at, value);
  return PartStatus::OK;
}

}  // namespace

std::int32_t RequestPacket::setProfileTimes(std::int64_t first, std::int64_t second) noexcept {
  if (getNumberOfSegments() == 0) return PartStatus::REFUSED;
  const RequestSegment segment = getFirstSegment();
  if (!segment.isValid()) return PartStatus::REFUSED;
  PartCursor parts(segment);
  while (parts.next()) {
    if (parts.part().getPartKind() != static_cast<std::uint8_t>(PartKind::PROFILE)) continue;
    ProfilePart profile(parts.part());
    const std::int32_t status = storeProfileTime(profile, ProfileElementEnum::FirstTime, first);
    if (status != PartStatus::OK) return status;
    return storeProfileTime(profile, ProfileElementEnum::SecondTime, second);
  }
  return PartStatus::REFUSED;
}

}  // namespace Communication::Protocol
