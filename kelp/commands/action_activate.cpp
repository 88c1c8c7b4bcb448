// The activate command; it answers "not available" until it is built.
#include "kelp/base/neighbour_services.h"
#include "kelp/commands/command.h"

void RepositoryAccess::actionActivate::execute() { notAvailable("The command \"activate\""); }
