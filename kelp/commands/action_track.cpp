// The track command: adds packages to the workspace's tracked set. The
// config file changes in memory; the workspace writes it when it closes.
#include "kelp/base/neighbour_services.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/tracking_arguments.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/operations/package_operations.h"

using namespace workspace_commands;

namespace {

// The root packages of the repository, in ascending order.
void rootPackages(zqtc::vector<zqtc::string>& thePackages) {
  RepositoryAccess::repositoryConnection().connect();
  zqtc::set<zqtc::string> aRoots;
  repofun::listRootPackages(aRoots);
  thePackages.assign(aRoots.begin(), aRoots.end());
}

void trackPackage(const zqtc::string& thePackage) {
  const RCP<RepositoryAccess::WorkSpaceConfigFile> aConfig = requiredConfigFile();
  zqtc::set<zqtc::string> aDropped;
  aConfig->trackPackage(thePackage, aDropped);
  statistics::incTrackedPackages();
  // Set, not added to: the count of the last package tracked.
  statistics::untrackedPackages = aDropped.size();
  writeReport("Tracking package \"" + thePackage + "\".");
  if (aDropped.empty()) return;
  writeReport("No longer tracking the following sub packages of \"" + thePackage + "\":");
  for (const zqtc::string& aPackage : aDropped) writeReport("\t" + aPackage);
}

}  // namespace

void RepositoryAccess::actionTrack::execute() {
  for (const zqtc::string& aPackage :
       selectTrackingArguments("Cannot track non-recursively.", &rootPackages))
    trackPackage(aPackage);
}
