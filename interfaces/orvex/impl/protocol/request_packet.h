// Communication::Protocol::RequestPacket, the packet view of a request
// built in place in one buffer: the header reset, starting segments, and
// the PROFILE times written just before the request is sent.
//
// Rules this view keeps (beyond those of packet.h):
// * Segments are added at the end of the varpart; one needs 24 free
//   varpart bytes, and no header is ever written past the varpart size or
//   the buffer.
// * It owns nothing; ORVEX::RequestPacket (client_request_packet.h) owns
//   the buffer of a client request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"

namespace Communication::Protocol {

class RequestPacket : public Packet {
 public:
  RequestPacket() noexcept = default;
  // A view on the `size` bytes of a request buffer at `buffer`.
  RequestPacket(std::uint8_t* buffer, std::size_t size) noexcept : Packet(buffer, size) {}

  // Session id, packet count, varpart length, number of segments, packet
  // options, the reserved bytes and the compressed varpart length become 0;
  // with a non-zero `bufferSize` (clipped to the view) the varpart size
  // becomes bufferSize - 32 (0 below 32 bytes); with 0 it stays as it was.
  // Nothing without a 32-byte header.
  void reset(std::size_t bufferSize) noexcept;

  // The segment at buffer + 32 (none without a header).
  RequestSegment getFirstSegment() const noexcept;
  // Starts a request segment (kind 1) of `messageType` at the end of the
  // varpart: zeroed header, segment offset the varpart length, segment
  // number the new number of segments, length 24 added to the varpart
  // length. None, with nothing written, when 24 varpart bytes are not free
  // or the packet already holds 65,535 segments.
  RequestSegment addSegment(std::uint8_t messageType) noexcept;
  // addSegment and then RequestSegment::addWholePart of a first part of
  // `kind`, `argumentCount` and `length` data bytes, byte for byte as the
  // two leave it, in one check of the packet: `segment` is the new
  // segment, and the address of the part's data is returned, where the
  // caller writes the `length` bytes. Null, with nothing written and
  // `segment` none, where either step would refuse.
  std::uint8_t* addSegmentWithWholePart(std::uint8_t messageType, std::uint8_t kind,
                                        std::int16_t argumentCount, std::uint32_t length,
                                        RequestSegment& segment) noexcept;

  // Stores `first` into option 0 and `second` into option 1 of the first
  // segment's PROFILE part, each only when that option is a BIGINT: 0 when
  // both were stored; 1 without first segment or PROFILE part, or for an
  // option of another type or cut short; the status of the option search
  // (100 or 1) when an option is missing. A value stored before a failure
  // stays.
  std::int32_t setProfileTimes(std::int64_t first, std::int64_t second) noexcept;
};

}  // namespace Communication::Protocol
