// The set command: change tracking switched on ("enabled") or off
// ("disabled"), with force also while changes are open, as far as the
// repository honours it. Any other value is sent as the empty status for
// the repository to judge. The new state is reported whatever verbose
// says. Any WHAT but changeTrackingStatus does nothing after the
// workspace was opened and the connection made.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/workspace/workspace.h"

using namespace RepositoryAccess;

void RepositoryAccess::actionSet::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  if (!workspace_commands::whatIs(getParameter(parameters::what()), whats::changeTrackingStatus))
    return;
  const zqtc::string& aValue = getParameterValue(parameters::changeTrackingStatus());
  const bool aForce = isParameterSet(parameters::force());
  zqtc::string aStatus;
  if (aValue == "enabled")
    aStatus = "on";
  else if (aValue == "disabled")
    aStatus = "off";
  repofun::toggleChangeTracking(aStatus, aForce);
  workspace_commands::writeUnconditional("Change tracking is now " + aValue + ".");
}
