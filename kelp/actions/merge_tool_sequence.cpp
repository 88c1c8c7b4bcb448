// mergeTool: the resolve with the merge tool.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runMergeToolSequence() {
  setParameterValue(parameters::with(), parameters::mergeTool().getValue());
  runStep<actionResolve>("-resolve");
}
