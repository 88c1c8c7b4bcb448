// The connection's side of the statements the application holds and of the
// LOBs kept alive on it, and whether direct executions are routed.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/direct_execute_routing.h"

namespace ORVEX::Session {

bool Connection::isRouteDirectExecute() const {
  return routesDirectExecute(fields_.routeDirectExecute, topology_.indexServerCount(),
                             fields_.distributionMode);
}

ORVEX_Retcode Connection::closeLOB(const void* lob) noexcept {
  if (keepAliveLOBs_ == nullptr) return ORVEX_NOT_OK;
  return serverObjects_.closeLOB(*keepAliveLOBs_, lob);
}

}  // namespace ORVEX::Session
