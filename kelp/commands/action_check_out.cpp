// The checkOut command; it answers "not available" until it is built.
#include "kelp/commands/command.h"
#include "kelp/command_line/neighbour_services.h"

void RepositoryAccess::actionCheckOut::execute() { notAvailable("The command \"checkOut\""); }
