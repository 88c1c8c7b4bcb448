// revert: a checkout of the base versions, then the revert.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runRevertSequence() {
  if (!isParameterSet(parameters::noCheckOut())) {
    setParameterFlag(parameters::base());
    setParameterFlag(parameters::overwrite());
    runStep<actionCheckOut>("-checkout");
  }
  runStep<actionRevert>("-revert");
}
