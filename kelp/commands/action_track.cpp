// The track command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionTrack::execute() { notAvailable("The command \"track\""); }
