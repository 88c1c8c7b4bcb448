// The one way the connection's own requests (drops, its own SQL) reach the
// server: the request path, the reply released at once.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"

namespace ORVEX::Session {

ORVEX_Retcode Connection::sendOwnRequest(std::int32_t connectionId, RequestPacket& request,
                                         std::uint32_t requestFlags, Error& error,
                                         bool allowedWhileReconnecting,
                                         bool fallbackAllowed) noexcept {
  ReplyPacket reply;
  return sqlaexecute(connectionId, request, reply, requestFlags, error, allowedWhileReconnecting,
                     fallbackAllowed);
}

}  // namespace ORVEX::Session
