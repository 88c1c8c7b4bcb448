// The direct-execute routing rule; see direct_execute_routing.h.
#include "interfaces/orvex/impl/connection/direct_execute_routing.h"

#include "interfaces/orvex/impl/logon_settings/connection_fields.h"

namespace ORVEX::Session {

bool routesDirectExecute(bool routeDirectExecute, std::int32_t indexServerCount,
                         std::int32_t distributionMode) noexcept {
  return routeDirectExecute && indexServerCount > 1 &&
         (distributionMode == DISTRIBUTION_STATEMENT || distributionMode == DISTRIBUTION_ALL);
}

}  // namespace ORVEX::Session
