// delete: the deletion, for packages with a forced local deletion of their
// files first where the server does not delete recursively, and the discard
// of what a forced package deletion left in the workspace.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runDeleteSequence() {
  const bool aPackages = whatIs(&whats::package, &whats::packages);
  const bool aForce = isParameterSet(parameters::force());
  const bool aNoRecursive = isParameterSet(parameters::noRecursive());
  const bool aNoServerRecursion = isParameterSet(parameters::noDeletePackageRecursively());
  // From API version 16 on the server deletes packages recursively itself.
  const bool aLocalDeletion = aPackages && aForce && !aNoRecursive &&
                              (aNoServerRecursion || repositoryConnection().apiVersion() < 16) &&
                              workSpace().isInWorkSpace();
  if (aLocalDeletion) {
    workSpace().lock();
    runCheckOutSequence();
    printAndResetStatistics();
    zqtc::vector<zqtc::string> aPackageNames;
    getParameterValues(parameters::package(), aPackageNames);
    zqtc::vector<zqtc::string> aFiles;
    workSpace().collectFilesOnDisk(aPackageNames, true, false, aNoRecursive, aFiles);
    for (const zqtc::string& aFile : aFiles) sys::deleteFile(aFile);
    runPushSequence();
    runStep<actionDelete>("-delete");
  } else {
    runCommand<actionDelete>();
  }
  if (aPackages && aForce && !aNoRecursive && workSpace().isInWorkSpace()) runDiscardSequence();
}
