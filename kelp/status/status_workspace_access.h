// The process's workspace as the command line reaches it, complete: the
// workspace of kelp/workspace/workspace_access.h with the local status
// calculation of kelp/status/status.h. The program installs it before the
// run.
#pragma once

#include "kelp/base/neighbour_services.h"

namespace RepositoryAccess {

// The one instance; it lives until the process ends.
WorkSpaceAccess& workSpaceAccess();

}  // namespace RepositoryAccess
