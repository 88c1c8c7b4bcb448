// Test support: the packets the transport tests send and the peers answer.
// Requests are built through the protocol's request views, as the client
// library writes them, so that the test server's strict codec takes them;
// replies for the in-process peers are written byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/request_packet.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace ORVEX::testing {

using Bytes = std::vector<std::uint8_t>;

// An EXECUTEDIRECT request whose COMMAND part holds `command` (a command of
// the test server), followed by blanks up to `totalLength` bytes when that
// is larger (a request that compresses well). Session id and packet count
// as given.
inline Bytes commandRequest(const std::string& command, std::size_t totalLength = 0,
                            std::int64_t sessionId = 0, std::int32_t packetCount = 0) {
  namespace P = Communication::Protocol;
  // Header, segment and part header take 72 bytes; the text is padded to 8.
  std::string text = command;
  if (totalLength > 72 + text.size()) text.append(totalLength - 72 - text.size(), ' ');
  const std::size_t size = 72 + P::padded(text.size()) + 64;
  Bytes buffer(size, 0);
  P::RequestPacket packet(buffer.data(), buffer.size());
  packet.reset(buffer.size());
  P::RequestSegment segment =
      packet.addSegment(static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT));
  P::Part part = segment.addPart(static_cast<std::uint8_t>(P::PartKind::COMMAND));
  part.addArgument(text.data(), static_cast<std::uint32_t>(text.size()));
  segment.closePart(part);
  P::storeUInt64(buffer.data() + P::PacketHeader::SESSION_ID,
                 static_cast<std::uint64_t>(sessionId));
  P::storeUInt32(buffer.data() + P::PacketHeader::PACKET_COUNT,
                 static_cast<std::uint32_t>(packetCount));
  buffer.resize(P::PacketHeader::SIZE + packet.getVarpartLength());
  return buffer;
}

// A reply packet: one segment of `kind` (2 RETURN, 5 ERROR) and function
// code `functionCode` with `body` bytes after the segment header (the
// varpart length counts them).
inline Bytes replyPacket(std::int64_t sessionId, std::int32_t packetCount,
                         std::int16_t functionCode, const Bytes& body = {}, std::uint8_t kind = 2) {
  namespace P = Communication::Protocol;
  Bytes out(56, 0);
  const auto varpart = static_cast<std::uint32_t>(24 + body.size());
  P::storeUInt64(out.data(), static_cast<std::uint64_t>(sessionId));
  P::storeUInt32(out.data() + 8, static_cast<std::uint32_t>(packetCount));
  P::storeUInt32(out.data() + 12, varpart);
  P::storeUInt32(out.data() + 16, varpart);
  P::storeUInt16(out.data() + 20, 1);
  P::storeUInt32(out.data() + 32, varpart);
  P::storeUInt16(out.data() + 32 + 10, 1);
  out[32 + 12] = kind;
  P::storeUInt16(out.data() + 32 + 14, static_cast<std::uint16_t>(functionCode));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The 8-byte initialization reply the test server gives by default.
inline Bytes initializationReply() { return Bytes{0x04, 0x14, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00}; }

}  // namespace ORVEX::testing
