// assign: the update of the packages' delivery unit.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runAssignSequence() { runStep<actionUpdate>("-update"); }
