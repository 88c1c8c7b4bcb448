#include "kelp/commands/command_checks.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"
#include "kelp/workspace/workspace.h"

using RepositoryAccess::WorkSpace;

void requireWhat() {
  if (getParameterValue(parameters::what()).empty())
    KELP_FAIL("!aWhat.empty()", "kelp: Insufficient commandline arguments. See \"kelp help\".");
}

RCP<RepositoryAccess::WorkSpaceStatusFile> requireStatusFile() {
  const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
  RCP<RepositoryAccess::WorkSpaceStatusFile> aFile;
  if (!aWorkSpace.isNull()) aFile = aWorkSpace->getStatusFile();
  if (aFile.isNull())
    KELP_FAIL("!apWorkSpaceStatusFile.empty()", "Failed to open workspace status file.");
  return aFile;
}

RCP<RepositoryAccess::WorkSpaceConfigFile> requireConfigFile() {
  const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
  RCP<RepositoryAccess::WorkSpaceConfigFile> aFile;
  if (!aWorkSpace.isNull()) aFile = aWorkSpace->getConfigFile();
  if (aFile.isNull())
    KELP_FAIL("!apWorkSpaceConfigFile.empty()", "Failed to open workspace config file.");
  return aFile;
}
