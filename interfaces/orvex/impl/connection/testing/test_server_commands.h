// Test support: requests of the logical connection that carry a command of
// the test server (testserver/README.md, "Requests and the reply each
// gets"): an EXECUTEDIRECT whose COMMAND part holds the text, in a packet
// of the connection's own request buffers (any connection that statements
// see, the logical connection or its double).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/connection/statement_requests.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX::testing {

// `request` holds an EXECUTEDIRECT of `command` (the segment's commit flag
// `autoCommit`); false when no buffer or room could be had.
inline bool buildCommandRequest(Session::StatementRequests& connection, RequestPacket& request,
                                Error& error, const std::string& command, bool autoCommit = false) {
  namespace P = Communication::Protocol;
  if (connection.getRequestPacket(request, error, 0) != 0) return false;
  P::RequestSegment segment = request.P::RequestPacket::addSegment(
      static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT));
  segment.setCommit(autoCommit ? 1 : 0);
  P::Part part = segment.addPart(static_cast<std::uint8_t>(P::PartKind::COMMAND));
  if (!part.isValid()) return false;
  part.addArgument(command.data(), static_cast<std::uint32_t>(command.size()));
  segment.closePart(part);
  return true;
}

}  // namespace ORVEX::testing
