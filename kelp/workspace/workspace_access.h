// The process's workspace (kelp/workspace/workspace.h) as the command line
// reaches it (RepositoryAccess::WorkSpaceAccess of
// kelp/base/neighbour_services.h): the program installs it before the run.
#pragma once

#include "kelp/base/neighbour_services.h"

namespace RepositoryAccess {

// The one instance; it lives until the process ends.
WorkSpaceAccess& workSpaceAccess();

}  // namespace RepositoryAccess
