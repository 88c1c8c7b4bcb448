// The takeOver command: copies inactive versions of another inactive
// workspace (owner inactiveWorkSpaceUser, name inactiveWorkSpace) into the
// connected user's own, in one request. It changes no local file (the
// takeOver sequence's checkout brings the versions in).
#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/command_checks.h"
#include "kelp/commands/object_selection.h"
#include "kelp/commands/report_lines.h"
#include "kelp/operations/object_changes.h"
#include "kelp/workspace/workspace.h"

void RepositoryAccess::actionTakeOver::execute() {
  workSpace().openWorkSpace(true);
  repositoryConnection().connect();
  requireWhat();
  // The versions go into the inactive workspace named after the open one:
  // outside a workspace there is none to take them (the user's workspace
  // without a name is not it).
  requireStatusFile();
  const zqtc::string& aUser = getParameterValue(parameters::inactiveWorkSpaceUser());
  const zqtc::string& aSource = getParameterValue(parameters::inactiveWorkSpace());
  zqtc::vector<objects::ObjectId> anObjects;
  selectInactiveObjects(Session(aUser, aSource), anObjects, nullptr);
  if (anObjects.empty()) {
    reportLineAlways("Nothing to take over.");
    return;
  }
  repofun::pullInactiveObjects(anObjects, aUser, aSource);
  for (const objects::ObjectId& anObject : anObjects) {
    statistics::incTakenOverObjects();
    zqtc::string aName;
    WorkSpace::getWorkSpace()->toRelativeFileName(anObject.getWorkSpaceFileName(), aName);
    reportLine("Taken over file: \"" + aName + "\"");
  }
}
