// The merge command: the source change is merged into the target change.
// Any WHAT but changes does nothing after the workspace was opened and
// the connection made.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/operations/change_tracking_operations.h"
#include "kelp/workspace/workspace.h"

using namespace RepositoryAccess;

void RepositoryAccess::actionMerge::execute() {
  WorkSpace::openWorkSpace(false);
  Connection::connect();
  if (!workspace_commands::whatIs(getParameter(parameters::what()), whats::changes)) return;
  zqtc::string aSource;
  zqtc::string aTarget;
  repofun::mergeChanges(getParameterValue(parameters::sourceChangeId()),
                        getParameterValue(parameters::targetChangeId()), aSource, aTarget);
  statistics::incMergedChanges();
  workspace_commands::writeReport("Merged changes: \"" + aSource + "\" and \"" + aTarget + "\"");
}
