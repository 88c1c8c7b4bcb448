// The unDeploy command: delivery units removed from the repository with
// their packages and objects, one call each in command-line order. It
// reports nothing; the counts of the repository's answers go into the
// statistics. Any WHAT but deliveryUnit does nothing after the workspace
// was opened and the connection made.
#include <cstdint>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/delivery_unit_operations.h"
#include "kelp/workspace/workspace.h"

using namespace RepositoryAccess;

void RepositoryAccess::actionUnDeploy::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  if (!workspace_commands::whatIs(getParameter(parameters::what()), whats::deliveryUnit)) return;
  const zqtc::string& aVendor = getParameterValue(parameters::vendor());
  for (const zqtc::string& aName : parameterValues(parameters::deliveryUnit())) {
    std::int64_t aDeletedObjects = 0;
    std::int64_t aDeletedPackages = 0;
    std::int64_t aReassignedPackages = 0;
    repofun::unDeployDeliveryUnit(aName, aVendor, aDeletedObjects, aDeletedPackages,
                                  aReassignedPackages);
    statistics::deletedObjects += static_cast<std::uint64_t>(aDeletedObjects);
    statistics::deletedPackages += static_cast<std::uint64_t>(aDeletedPackages);
    statistics::updatedPackages += static_cast<std::uint64_t>(aReassignedPackages);
    statistics::incDeletedDeliveryUnits();
  }
}
