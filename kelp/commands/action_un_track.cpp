// The unTrack command; it answers "not available" until it is built.
#include "kelp/command.h"
#include "kelp/neighbour_services.h"

void RepositoryAccess::actionUnTrack::execute() { notAvailable("The command \"unTrack\""); }
