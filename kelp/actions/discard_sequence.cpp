// discard: the discard, then the untracking of the named packages.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runDiscardSequence() {
  runStep<actionDiscard>("-discard");
  if (!isParameterSet(parameters::noUnTrack()) && !isParameterSet(parameters::noRecursive()) &&
      whatIs(&whats::package, &whats::objects)) {
    runStep<actionUnTrack>("-untrack");
  }
}
