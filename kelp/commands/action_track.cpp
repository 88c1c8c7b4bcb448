// The track command: adds packages to the workspace's tracked set. The
// config file changes in memory; the workspace writes it when it closes.
#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/tracking_arguments.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/operations/package_operations.h"
#include "kelp/workspace/package_names.h"

using namespace workspace_commands;

namespace {

// The root packages of the repository, in ascending order.
void rootPackages(zqtc::vector<zqtc::string>& thePackages) {
  RepositoryAccess::repositoryConnection().connect();
  zqtc::set<zqtc::string> aRoots;
  repofun::listRootPackages(aRoots);
  thePackages.assign(aRoots.begin(), aRoots.end());
}

// Only a package that can be checked out is tracked: a name whose directory
// would leave the workspace fails the run before anything is tracked, and
// so, in the track step of checkOut, does one the repository does not know.
// A tracked name of either kind would fail every later status and commit.
void requireTrackable(const zqtc::vector<zqtc::string>& thePackages) {
  for (const zqtc::string& aPackage : thePackages) requirePackageDirectoryInside(aPackage);
  if (thePackages.empty() ||
      !matchesIgnoreCase(actions::checkOut(), getParameterValue(parameters::action())))
    return;
  RepositoryAccess::repositoryConnection().connect();
  for (const zqtc::string& aPackage : thePackages) {
    if (!repofun::existsPackage(aPackage)) {
      KELP_FAIL("repofun::existsPackage(aPackage)",
                "Package \"" << aPackage << "\" does not exist in the repository.");
    }
  }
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
  const zqtc::vector<zqtc::string> aPackages =
      selectTrackingArguments("Cannot track non-recursively.", &rootPackages);
  requireTrackable(aPackages);
  for (const zqtc::string& aPackage : aPackages) trackPackage(aPackage);
}
