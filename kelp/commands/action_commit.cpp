// The commit command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionCommit::execute() { notAvailable("The command \"commit\""); }
