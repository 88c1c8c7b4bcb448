// activate: the activation, and a checkout after conflicts.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runActivateSequence() {
  const bool aNoCheckOut = isParameterSet(parameters::noCheckOut());
  const bool aNoTips = isParameterSet(parameters::noTips());
  // The activation shows no tips when a checkout may follow.
  if (!aNoCheckOut) setParameterFlag(parameters::noTips());
  runStep<actionActivate>("-activate");
  if (!aNoCheckOut && statistics::activationConflicts > 0) {
    statistics::reset();
    if (!aNoTips) eraseParameter(parameters::noTips());
    runStep<actionCheckOut>("-checkout");
  }
}
