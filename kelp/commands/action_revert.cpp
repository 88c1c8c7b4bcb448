// The revert command: drops the inactive versions that the connected
// user's inactive workspace holds for a selection, in one request. It
// changes nothing in the local workspace (the revert sequence's checkout
// brings the active versions back).
#include "kelp/base/neighbour_services.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/object_selection.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/operation_support.h"

using namespace workspace_commands;

void RepositoryAccess::actionRevert::execute() {
  workSpace().openWorkSpace(true);
  repositoryConnection().connect();
  // An empty WHAT selects nothing: "Nothing to revert.".
  const ObjectSelection aSelection = selectInactiveObjects(repofun::inactiveSession(), true);
  if (!aSelection.itsStatus.getConflictedFiles().empty())
    KELP_FAIL("aStatus.getConflictedFiles().empty()",
              "Revert failed. At least one of the files to be reverted is conflicted.\n\n"
                  << conflictTip);
  if (aSelection.itsObjects.empty()) {
    writeUnconditional("Nothing to revert.");
    return;
  }
  repofun::revertObjects(aSelection.itsObjects);
  for (const objects::ObjectId& anObject : aSelection.itsObjects) {
    statistics::incRevertedObjects();
    writeReport("Reverted file: \"" + relativeName(anObject.getWorkSpaceFileName()) + "\"");
  }
}
