// The update command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionUpdate::execute() { notAvailable("The command \"update\""); }
