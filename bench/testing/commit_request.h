// Bench support: the COMMIT request as the connection's commit writes it (a
// COMMIT segment with its COMMITOPTIONS part: option 1, BOOLEAN, false), so
// that the channel's raw round trip asks the server for the same work as a
// commit does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/request_packet.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace ORVEX::testing {

inline Bytes commitRequest() {
  namespace P = Communication::Protocol;
  Bytes buffer(256, 0);
  P::RequestPacket packet(buffer.data(), buffer.size());
  packet.reset(buffer.size());
  P::RequestSegment segment = packet.addSegment(static_cast<std::uint8_t>(P::MessageType::COMMIT));
  P::Part options = segment.addPart(P::partKindCode(P::PartKind::COMMITOPTIONS));
  for (const std::uint8_t byte : {std::uint8_t{1}, std::uint8_t{28}, std::uint8_t{0}}) {
    options.addInt1(byte);
  }
  options.setArgumentCount(1);
  segment.closePart(options);
  buffer.resize(P::PacketHeader::SIZE + packet.getVarpartLength());
  return buffer;
}

// True when the `length` bytes of `reply` are the server's answer to a
// COMMIT: a reply segment (kind 2) of function code 11 (COMMIT).
inline bool isCommitReply(const std::uint8_t* reply, std::size_t length) {
  namespace P = Communication::Protocol;
  constexpr std::size_t segment = P::PacketHeader::SIZE;
  return length >= segment + P::SegmentHeader::SIZE &&
         reply[segment + P::SegmentHeader::SEGMENT_KIND] == 2 &&
         P::loadInt16(reply + segment + P::SegmentHeader::FUNCTION_CODE) == 11;
}

}  // namespace ORVEX::testing
