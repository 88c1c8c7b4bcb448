// takeOver: the take-over, then a checkout of the inactive versions taken.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runTakeOverSequence() {
  runStep<actionTakeOver>("-takeover");
  if (!isParameterSet(parameters::noCheckOut()) && statistics::takenOverObjects > 0) {
    setParameterFlag(parameters::inactive());
    runStep<actionCheckOut>("-checkout");
  }
}
