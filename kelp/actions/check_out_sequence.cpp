// checkOut: the tracking of the named packages, then the checkout.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runCheckOutSequence() {
  if (!isParameterSet(parameters::noTrack()) && !isParameterSet(parameters::noRecursive()) &&
      whatIs(&whats::package, &whats::objects)) {
    runStep<actionTrack>("-track");
  }
  runStep<actionCheckOut>("-checkout");
}
