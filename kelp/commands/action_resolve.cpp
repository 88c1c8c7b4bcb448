// The resolve command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionResolve::execute() { notAvailable("The command \"resolve\""); }
