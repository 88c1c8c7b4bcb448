#include "kelp/workspace/workspace_access.h"

#include "kelp/workspace/workspace.h"

namespace RepositoryAccess {

bool ProcessWorkSpace::isInWorkSpace() { return WorkSpace::isInWorkSpace(); }

void ProcessWorkSpace::openWorkSpace(bool theLock) { WorkSpace::openWorkSpace(theLock); }

void ProcessWorkSpace::lock() { WorkSpace::getWorkSpace()->lock(); }

bool ProcessWorkSpace::createdByThisRun() {
  const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
  return !aWorkSpace.isNull() && aWorkSpace->createdByThisRun();
}

void ProcessWorkSpace::exit() { WorkSpace::getWorkSpace()->exit(); }

void ProcessWorkSpace::remove() { WorkSpace::getWorkSpace()->remove(); }

RCP<WorkSpaceConnectionFields> ProcessWorkSpace::getConfigFile() {
  const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
  if (aWorkSpace.isNull() || aWorkSpace->getConfigFile().isNull()) {
    return RCP<WorkSpaceConnectionFields>();
  }
  const RCP<WorkSpaceConfigFile> aConfig = aWorkSpace->getConfigFile();
  return RCP<WorkSpaceConnectionFields>(new WorkSpaceConnectionFields{
      aConfig->getKey(), aConfig->getHostName(), aConfig->getUser()});
}

}  // namespace RepositoryAccess
