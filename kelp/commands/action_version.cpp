// The version command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionVersion::execute() { notAvailable("The command \"version\""); }
