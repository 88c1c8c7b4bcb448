// The discard command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionDiscard::execute() { notAvailable("The command \"discard\""); }
