// The repository connection as the command line reaches it
// (neighbour_services.h): the program installs this object, which answers
// through the process's one Connection.
#pragma once

#include "kelp/base/neighbour_services.h"

namespace RepositoryAccess {

// The process's one instance; it lives until the process ends.
ConnectionAccess& connectionAccess();

}  // namespace RepositoryAccess
