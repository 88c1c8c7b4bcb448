// The takeOver command: copies inactive versions of another inactive
// workspace (owner inactiveWorkSpaceUser, name inactiveWorkSpace) into the
// connected user's own, in one request. It changes no local file (the
// takeOver sequence's checkout brings the versions in).
#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/object_selection.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/operations/object_changes.h"

using namespace workspace_commands;

void RepositoryAccess::actionTakeOver::execute() {
  workSpace().openWorkSpace(true);
  repositoryConnection().connect();
  requiredWhat();
  // The versions go into the inactive workspace named after the open one:
  // outside a workspace there is none to take them (the user's workspace
  // without a name is not it).
  requiredStatusFile();
  const zqtc::string& aUser = getParameterValue(parameters::inactiveWorkSpaceUser());
  const zqtc::string& aSource = getParameterValue(parameters::inactiveWorkSpace());
  const ObjectSelection aSelection = selectInactiveObjects(Session(aUser, aSource), false);
  if (aSelection.itsObjects.empty()) {
    writeUnconditional("Nothing to take over.");
    return;
  }
  repofun::pullInactiveObjects(aSelection.itsObjects, aUser, aSource);
  for (const objects::ObjectId& anObject : aSelection.itsObjects) {
    statistics::incTakenOverObjects();
    writeReport("Taken over file: \"" + relativeName(anObject.getWorkSpaceFileName()) + "\"");
  }
}
