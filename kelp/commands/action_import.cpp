// The import command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionImport::execute() { notAvailable("The command \"import\""); }
