#include "interfaces/orvex/impl/protocol/reply_validation.h"

#include <algorithm>

#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

namespace {

bool refuse(LayoutFault* out, LayoutFault fault) noexcept {
  if (out != nullptr) *out = fault;
  return false;
}

// The one walk of both forms; `first` is filled when kRecord. Offsets are
// counted in 64 bits from the buffer start; `end` is the end of the
// varpart. Every length read is compared with the bytes between the
// current position and `end` before anything at or after it is touched.
template <bool kRecord>
bool walkReply(const Packet& packet, std::uint64_t received, LayoutFault* fault,
               FirstSegmentParts* first) noexcept {
  if (fault != nullptr) *fault = LayoutFault::NONE;
  std::uint8_t* const buffer = packet.getBuffer();
  if (buffer == nullptr || received < PacketHeader::SIZE || received > MAX_REPLY_BYTES ||
      received > packet.getSize()) {
    return refuse(fault, LayoutFault::NO_PACKET_HEADER);
  }
  const std::uint32_t varpartLength = loadUInt32(buffer + PacketHeader::VARPART_LENGTH);
  if (varpartLength > received - PacketHeader::SIZE) {
    return refuse(fault, LayoutFault::VARPART_PAST_BUFFER);
  }
  if (loadUInt32(buffer + PacketHeader::VARPART_SIZE) < varpartLength) {
    storeUInt32(buffer + PacketHeader::VARPART_SIZE, varpartLength);
  }
  const std::uint64_t end = PacketHeader::SIZE + std::uint64_t{varpartLength};
  const std::uint32_t segments = loadUInt16(buffer + PacketHeader::NUMBER_OF_SEGMENTS);
  if (std::uint64_t{segments} * SegmentHeader::SIZE > varpartLength) {
    return refuse(fault, LayoutFault::VARPART_TOO_SHORT);
  }

  std::uint64_t at = PacketHeader::SIZE;  // the current segment
  for (std::uint32_t i = 0; i < segments; ++i) {
    if (end - at < SegmentHeader::SIZE) return refuse(fault, LayoutFault::SEGMENTS_MISSING);
    std::uint8_t* const segment = buffer + at;
    const bool lastSegment = i + 1 == segments;
    const std::uint64_t remaining = end - at;
    std::int64_t length = loadInt32(segment + SegmentHeader::SEGMENT_LENGTH);
    bool cut = false;
    if (length > 0 && static_cast<std::uint64_t>(length) > remaining) {
      // Only the last segment may end early, and only inside its padding.
      if (!lastSegment || static_cast<std::uint64_t>(length) - remaining >= PART_ALIGNMENT) {
        return refuse(fault, LayoutFault::SEGMENT_PAST_VARPART);
      }
      length = static_cast<std::int64_t>(remaining);
      cut = true;
    }
    if (length < static_cast<std::int64_t>(SegmentHeader::SIZE)) {
      return refuse(fault, LayoutFault::SEGMENT_TOO_SHORT);
    }
    const std::uint32_t parts = loadUInt16(segment + SegmentHeader::NUMBER_OF_PARTS);
    if (parts > SegmentHeader::MAX_PARTS) return refuse(fault, LayoutFault::TOO_MANY_PARTS);

    std::uint64_t part = at + SegmentHeader::SIZE;  // the current part
    // The parts of the first segment whose place is kept.
    const std::uint32_t kept =
        kRecord && i == 0 ? std::min<std::uint32_t>(parts, FirstSegmentParts::KEPT) : 0;
    for (std::uint32_t j = 0; j < parts; ++j) {
      if (end - part < PartHeader::SIZE)
        return refuse(fault, LayoutFault::PART_HEADER_PAST_SEGMENT);
      std::uint8_t* const header = buffer + part;
      const std::uint64_t after = end - part - PartHeader::SIZE;  // bytes after the header
      const std::int32_t bufferLength = loadInt32(header + PartHeader::BUFFER_LENGTH);
      if (bufferLength < 0) return refuse(fault, LayoutFault::NEGATIVE_BUFFER_LENGTH);
      if (static_cast<std::uint64_t>(bufferLength) > after) {
        return refuse(fault, LayoutFault::PART_DATA_PAST_SEGMENT);
      }
      storeInt32(header + PartHeader::BUFFER_SIZE, static_cast<std::int32_t>(after));
      if (kRecord && j < kept) {
        first->kinds[j] = header[PartHeader::PART_KIND];
        first->offsets[j] = static_cast<std::uint32_t>(part);
      }
      std::uint64_t occupied = padded(static_cast<std::uint32_t>(bufferLength));
      if (occupied > after) {
        // Only the last part of the reply may lack its pad bytes; it then
        // occupies the bytes present.
        if (!lastSegment || j + 1 != parts) {
          return refuse(fault, LayoutFault::PART_DATA_PAST_SEGMENT);
        }
        occupied = after;
      }
      part += PartHeader::SIZE + occupied;
    }
    const std::uint64_t sum = part - at;
    // The parts lie before `end`, so the raised length stays inside too.
    if (!cut && sum > static_cast<std::uint64_t>(length)) length = static_cast<std::int64_t>(sum);
    storeInt32(segment + SegmentHeader::SEGMENT_LENGTH, static_cast<std::int32_t>(length));
    if (kRecord && i == 0) {
      first->segmentEnd = at + static_cast<std::uint64_t>(length);
      first->segmentLength = static_cast<std::int32_t>(length);
      first->announcedParts = static_cast<std::uint16_t>(parts);
      first->count = static_cast<std::uint8_t>(kept);
    }
    at += static_cast<std::uint64_t>(length);
  }
  return true;
}

}  // namespace

bool validateReply(const Packet& packet, std::uint64_t received, LayoutFault* fault) noexcept {
  return walkReply<false>(packet, received, fault, nullptr);
}

bool validateReply(const Packet& packet, std::uint64_t received, LayoutFault* fault,
                   FirstSegmentParts& first) noexcept {
  first.segmentEnd = 0;
  first.count = 0;
  return walkReply<true>(packet, received, fault, &first);
}

}  // namespace Communication::Protocol
