// The one way the connection's own requests (drops, its own SQL) reach the
// server: the request path, the reply released at once.
#include "interfaces/orvex/impl/connection/connection.h"

namespace ORVEX::Session {

ORVEX_Retcode Connection::sendOwnRequest(std::int32_t, RequestPacket&, std::uint32_t, Error& error,
                                         bool, bool) noexcept {
  error.setRuntimeError(asItem(), 4, "request path", "connection", static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}

}  // namespace ORVEX::Session
