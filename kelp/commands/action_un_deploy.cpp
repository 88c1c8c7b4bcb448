// The unDeploy command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionUnDeploy::execute() { notAvailable("The command \"unDeploy\""); }
