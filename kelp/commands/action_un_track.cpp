// The unTrack command: removes packages from the workspace's tracked set.
// The config file changes in memory; the workspace writes it when it
// closes.
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/tracking_arguments.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/workspace/workspace.h"

using namespace workspace_commands;

namespace {

// A copy of the tracked set, in ascending order: untracking changes it.
void trackedPackages(zqtc::vector<zqtc::string>& thePackages) {
  const zqtc::set<zqtc::string>& aTracked =
      RepositoryAccess::WorkSpace::getWorkSpace()->getTrackedPackages();
  thePackages.assign(aTracked.begin(), aTracked.end());
}

void untrackPackage(const zqtc::string& thePackage) {
  requiredConfigFile()->untrackPackage(thePackage);
  statistics::incUntrackedPackages();
  writeReport("Untracked package \"" + thePackage + "\".");
}

}  // namespace

void RepositoryAccess::actionUnTrack::execute() {
  for (const zqtc::string& aPackage :
       selectTrackingArguments("Cannot un-track non-recursively.", &trackedPackages))
    untrackPackage(aPackage);
}
