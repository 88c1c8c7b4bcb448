// The connection as the host of its request path: what the path asks of the
// connection's lifecycle (its connect again, its topology, its location
// manager).
#include "interfaces/orvex/impl/connection/connection.h"

namespace ORVEX::Session {

ORVEX_Retcode Connection::PathHost::connectAgain(const EncodedString& server,
                                                 const EncodedString& user,
                                                 const EncodedString& password,
                                                 const ConnectProperties& properties,
                                                 std::int32_t& connectionId) noexcept {
  return c_.connect(server.buffer(), server.byteLength(), user.buffer(), user.byteLength(),
                    password.buffer(), password.byteLength(), user.encoding(), properties, true,
                    &connectionId);
}

void Connection::PathHost::takeTopology(PhysicalConnection& physical, const ReplySegment& segment) {
  // A reply without topology (most of them) changes nothing: no lock.
  if (!c_.topology_.wouldUpdate(segment)) return;
  std::int32_t indexServers = 0;
  c_.takeTopology(physical, segment, indexServers, c_.credentials_.anchorDbsid);
}

void Connection::PathHost::traceLocations() noexcept {
  c_.environment_->locationManager().traceTopology(c_.topology_.locationManagerSystemId());
}

}  // namespace ORVEX::Session
