// The release command: the changes named, one after the other; those
// before a refused one stay released and counted. Any WHAT but change
// does nothing after the workspace was opened and the connection made.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_values.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/workspace/workspace.h"

using namespace RepositoryAccess;

void RepositoryAccess::actionRelease::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  if (!workspace_commands::whatIs(getParameter(parameters::what()), whats::change)) return;
  for (const zqtc::string& aChangeId : parameterValues(parameters::changeId())) {
    zqtc::string aChangeIdUsed;
    repofun::releaseChange(aChangeId, aChangeIdUsed);
    statistics::incReleasedChanges();
    workspace_commands::writeReport("Released change: \"" + aChangeIdUsed + "\"");
  }
}
