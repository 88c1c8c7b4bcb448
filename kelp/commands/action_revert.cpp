// The revert command: drops the inactive versions that the connected
// user's inactive workspace holds for a selection, in one request. It
// changes nothing in the local workspace (the revert sequence's checkout
// brings the active versions back).
#include "kelp/base/neighbour_services.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/conflict_refusal.h"
#include "kelp/commands/object_selection.h"
#include "kelp/commands/report_lines.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/operation_support.h"
#include "kelp/workspace/workspace.h"

void RepositoryAccess::actionRevert::execute() {
  workSpace().openWorkSpace(true);
  repositoryConnection().connect();
  zqtc::vector<objects::ObjectId> anObjects;
  Status aStatus;
  selectInactiveObjects(repofun::inactiveSession(), anObjects, &aStatus);
  refuseConflicts(aStatus, "Revert", "reverted");
  if (anObjects.empty()) {
    reportLineAlways("Nothing to revert.");
    return;
  }
  repofun::revertObjects(anObjects);
  for (const objects::ObjectId& anObject : anObjects) {
    statistics::incRevertedObjects();
    zqtc::string aName;
    WorkSpace::getWorkSpace()->toRelativeFileName(anObject.getWorkSpaceFileName(), aName);
    reportLine("Reverted file: \"" + aName + "\"");
  }
}
