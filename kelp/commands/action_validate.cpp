// The validate command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionValidate::execute() { notAvailable("The command \"validate\""); }
