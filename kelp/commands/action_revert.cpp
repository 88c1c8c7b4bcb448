// The revert command; it answers "not available" until it is built.
#include "kelp/commands/command.h"
#include "kelp/command_line/neighbour_services.h"

void RepositoryAccess::actionRevert::execute() { notAvailable("The command \"revert\""); }
