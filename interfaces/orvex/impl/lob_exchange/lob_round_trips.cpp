#include "interfaces/orvex/impl/lob_exchange/lob_round_trips.h"

#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/lob_request_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint8_t READLOB = 16;
constexpr std::uint8_t FINDLOB = 18;

// A request of `messageType` for the LOB's physical connection with one
// part of `kind`, written by `fill`: 0, or the failure with its error.
template <class Fill>
ORVEX_Retcode lobRequest(const Session::ItemRoles& c, const ReadLOB& lob, std::uint8_t messageType,
                         std::uint8_t kind, ReplyPacket& reply, const LOBItem& item,
                         Fill&& fill) noexcept {
  RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
  if (const std::int32_t rc = c.requests.getRequestPacket(packet, item.error(), 0); rc != 0) {
    return static_cast<ORVEX_Retcode>(rc);
  }
  const std::int32_t physical =
      c.requests.joinToCurrentTransaction(lob.getLocator().connectionId, false, item.error());
  if (physical == 0) {
    // The connection records why it could not join on its own list; the
    // caller reads the item's.
    if (!item.error().hasError())
      item.setRuntimeError(RuntimeError::LOB_READ_FAILED, lob.getColumn());
    return ORVEX_NOT_OK;
  }
  P::RequestSegment segment =
      packet.addSegment(messageType, c.settings.sessionSettings().autoCommit, false,
                        c.requests.packetConnection(), physical, 0, false);
  if (!segment.isValid()) {
    item.setRuntimeError(RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  P::Part part = segment.addPart(kind);
  if (!part.isValid()) {
    item.setRuntimeError(RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  if (const ORVEX_Retcode rc = fill(part); rc != ORVEX_OK) return rc;
  segment.closePart(part);
  const std::uint32_t flags = LOB_REQUEST_FLAGS;
  const ORVEX_Retcode rc =
      c.requests.sqlaexecute(physical, packet, reply, flags, item.error(), false, true);
  if (rc != ORVEX_OK) return rc;
  return item.error().hasError() ? ORVEX_NOT_OK : ORVEX_OK;
}

}  // namespace

ORVEX_Retcode readLOBRoundTrip(const Session::ItemRoles& c, ReadLOB& lob, ReplyPacket& reply,
                               const LOBItem& item) noexcept {
  MethodTraceScope trace(c.home.traceRuntime(), "ReadLOBHost::readLOB");
  return trace.returns(lobRequest(c, lob, READLOB, P::partKindCode(P::PartKind::READLOB_REQUEST),
                                  reply, item, [&](P::Part& part) {
                                    P::ReadLOBRequestPart entries(part);
                                    if (lob.addReadLOBDescriptor(entries) != 0) {
                                      item.setRuntimeError(RuntimeError::INVALID_REQUEST_PACKET);
                                      return ORVEX_NOT_OK;
                                    }
                                    return ORVEX_OK;
                                  }));
}

ORVEX_Retcode findLOBRoundTrip(const Session::ItemRoles& c, const ReadLOB& lob, const void* pattern,
                               std::int64_t length, std::int32_t encoding, bool binary,
                               std::int64_t start, const LOBItem& item,
                               std::int64_t& found) noexcept {
  ReplyPacket reply;
  const ORVEX_Retcode rc = lobRequest(
      c, lob, FINDLOB, P::partKindCode(P::PartKind::FINDLOB_REQUEST), reply, item,
      [&](P::Part& part) {
        P::FindLOBRequestPart entry(part);
        return binary ? lob.addFindCLOBRequest(entry, pattern, length, start, item)
                      : lob.addFindCLOBRequest(entry, pattern, length, encoding, start, item);
      });
  if (rc != ORVEX_OK) return rc;
  const ReplySegment segment = reply.getFirstSegment(&c.requests.packetConnection());
  const P::Part part = segment.findPart(P::partKindCode(P::PartKind::FINDLOB_REPLY));
  if (!part.isValid() || part.getReadableLength() < 8) return ORVEX_NO_DATA_FOUND;
  const std::int64_t offset = part.getInt8(0);
  if (offset == -1 || offset == -2) return ORVEX_NO_DATA_FOUND;
  if (offset < -2 || offset == INT64_MAX) return ORVEX_OVERFLOW;
  found = offset + 1;
  return ORVEX_OK;
}

ORVEX_Retcode fetchNextChunk(const Session::ItemRoles& c, ReadLOBHost& host, ReadLOB& lob,
                             bool single, const LOBItem& item, ReplyPacket& reply) noexcept {
  if (readLOBRoundTrip(c, lob, reply, item) != ORVEX_OK) return ORVEX_NOT_OK;
  const ReplySegment segment = reply.getFirstSegment(&c.requests.packetConnection());
  std::int32_t count = 0;
  const ORVEX_Retcode rc =
      single ? host.updateSingleReadLOB(lob, segment, item, &count, true)
             : host.updateReadLOBs(lob.getLocator().connectionId, segment, item, &count, &lob);
  if (rc != ORVEX_OK) return rc;
  // A reply that answers the request with no entry for it leaves the
  // request pending: the read cannot go on.
  if (lob.isRequestPending()) {
    item.setRuntimeError(RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

}  // namespace ORVEX
