// The activate command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionActivate::execute() { notAvailable("The command \"activate\""); }
