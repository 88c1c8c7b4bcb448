// The process's workspace (kelp/workspace/workspace.h) as the command line
// reaches it (RepositoryAccess::WorkSpaceAccess of
// kelp/base/neighbour_services.h), all but the local status calculation,
// which lies above this library: kelp/status/status_workspace_access.h
// completes it, and the program installs that one before the run.
#pragma once

#include "kelp/base/neighbour_services.h"

namespace RepositoryAccess {

class ProcessWorkSpace : public WorkSpaceAccess {
 public:
  bool isInWorkSpace() override;
  void openWorkSpace(bool theLock) override;
  void lock() override;
  bool createdByThisRun() override;
  void exit() override;
  void remove() override;
  RCP<WorkSpaceConnectionFields> getConfigFile() override;
};

}  // namespace RepositoryAccess
