// The release command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionRelease::execute() { notAvailable("The command \"release\""); }
