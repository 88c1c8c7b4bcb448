// The requests the logical connection builds for itself: COMMIT (or XA
// COMMIT to the master under commit redirection), ROLLBACK, and one SQL
// text as a direct execution, with the request flags each is sent with.
//
// A commit goes to one physical connection, never to every member: the
// primary, or the master when the transaction is redirected and has at
// least two write members. The server ends the distributed work; the
// transaction record follows the reply, not the request.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX {

// Request flags: bit 0x800 marks a commit, 0x1000 a rollback.
inline constexpr std::uint32_t COMMIT_REQUEST_FLAGS = 0x842;
inline constexpr std::uint32_t ROLLBACK_REQUEST_FLAGS = 0x1042;
inline constexpr std::uint32_t INTERNAL_SQL_REQUEST_FLAGS = 0x42;

struct CommitTarget {
  std::int32_t connectionId;
  Communication::Protocol::MessageType messageType;  // COMMIT or XA_COMMIT
};

// The commit's connection and message: XA COMMIT to `masterId` when
// `commitRedirected`, at least two write members and a master (non-zero)
// are known; COMMIT to `primaryId` otherwise.
CommitTarget chooseCommitTarget(std::int32_t primaryId, bool commitRedirected,
                                std::size_t writeMemberCount, std::int32_t masterId) noexcept;

// Starts the segment of `messageType` for `physicalConnectionId` on
// `packet` (auto-commit byte 0). A COMMIT or XA COMMIT carries the
// COMMITOPTIONS part with option 1 (BOOLEAN false), its bytes written one
// by one until one does not fit; a ROLLBACK carries none. False when no
// segment can be started. With `kept` (may be null), a segment kept there
// that fits the request as it stands now is written instead of built, and
// a segment built while it would fit is kept (KeptRequestSegment).
bool addTransactionEndSegment(RequestPacket& packet, PacketConnection& connection,
                              Communication::Protocol::MessageType messageType,
                              std::int32_t physicalConnectionId,
                              KeptRequestSegment* kept = nullptr) noexcept;
// The same with `kept`, for `physical`: the session of
// `physicalConnectionId` that the caller has found already (null when
// there is none: the segment is then built, and nothing kept).
bool addTransactionEndSegment(RequestPacket& packet, PacketConnection& connection,
                              Communication::Protocol::MessageType messageType,
                              std::int32_t physicalConnectionId, PacketPhysicalConnection* physical,
                              KeptRequestSegment& kept) noexcept;

}  // namespace ORVEX
