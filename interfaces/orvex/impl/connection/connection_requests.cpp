// The logical connection's own requests; see connection_requests.h.
#include "interfaces/orvex/impl/connection/connection_requests.h"

#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"

namespace ORVEX {

namespace P = Communication::Protocol;

CommitTarget chooseCommitTarget(std::int32_t primaryId, bool commitRedirected,
                                std::size_t writeMemberCount, std::int32_t masterId) noexcept {
  if (commitRedirected && writeMemberCount >= 2 && masterId != 0) {
    return {masterId, P::MessageType::XA_COMMIT};
  }
  return {primaryId, P::MessageType::COMMIT};
}

namespace {

// The COMMITOPTIONS part of a COMMIT or XA COMMIT.
void addCommitOptions(P::RequestSegment& segment) noexcept {
  P::Part options = segment.addPart(P::partKindCode(P::PartKind::COMMITOPTIONS));
  if (options.isValid()) {
    // Option 1, type BOOLEAN (28), value false, in one piece: a part's room
    // comes in steps of 8 bytes, so it has room for all of it or none.
    static constexpr std::uint8_t OPTION[] = {1, 28, 0};
    options.addData(OPTION, sizeof OPTION);
    options.setArgumentCount(1);
    segment.closePart(options);
  }
}

// The segment of a transaction end; with `quiet` (`kept` then given), the
// kept one written when it fits, or the one built kept.
bool addEndSegment(RequestPacket& packet, PacketConnection& connection, P::MessageType messageType,
                   std::int32_t physicalConnectionId, KeptRequestSegment* kept,
                   bool quiet) noexcept {
  const auto type = static_cast<std::uint8_t>(messageType);
  if (quiet && kept->writeInto(packet, connection, type, physicalConnectionId)) return true;
  P::RequestSegment segment =
      packet.addSegment(type, false, false, connection, physicalConnectionId, 0, false);
  if (!segment.isValid()) return false;
  if (messageType != P::MessageType::ROLLBACK) addCommitOptions(segment);
  if (quiet) kept->keep(packet, connection, type, physicalConnectionId);
  return true;
}

}  // namespace

bool addTransactionEndSegment(RequestPacket& packet, PacketConnection& connection,
                              P::MessageType messageType, std::int32_t physicalConnectionId,
                              KeptRequestSegment* kept) noexcept {
  const bool quiet = kept != nullptr && KeptRequestSegment::quiet(connection, physicalConnectionId);
  return addEndSegment(packet, connection, messageType, physicalConnectionId, kept, quiet);
}

bool addTransactionEndSegment(RequestPacket& packet, PacketConnection& connection,
                              P::MessageType messageType, std::int32_t physicalConnectionId,
                              PacketPhysicalConnection* physical,
                              KeptRequestSegment& kept) noexcept {
  return addEndSegment(packet, connection, messageType, physicalConnectionId, &kept,
                       KeptRequestSegment::quiet(connection, physical));
}

}  // namespace ORVEX
