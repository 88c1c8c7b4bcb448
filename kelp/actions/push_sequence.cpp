// push: commit and activate, and with a resolution mode a resolve pass that
// commits and activates again.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runPushSequence() {
  const bool aForce = isParameterSet(parameters::force());
  const bool aLocal = isParameterSet(parameters::local());
  const bool aNoCompare = isParameterSet(parameters::noCompare());
  if (aForce) {
    eraseParameter(parameters::force());
    setParameterFlag(parameters::local());
    setParameterFlag(parameters::noCompare());
  }
  const bool aResolvePass =
      !getParameterValue(parameters::with()).empty() || isParameterSet(parameters::local()) ||
      isParameterSet(parameters::base()) || isParameterSet(parameters::remote()) ||
      isParameterSet(parameters::mergeTool());
  const bool aNoTips = isParameterSet(parameters::noTips());
  if (aResolvePass) setParameterFlag(parameters::noTips());
  runStep<actionCommit>("-commit");
  runActivateSequence();
  if (aResolvePass) {
    exitCode = 0;  // only the outcome of the resolve pass counts
    printAndResetStatistics();
    runStep<actionResolve>("-resolve");
    runStep<actionCommit>("-commit");
    if (!aNoTips) eraseParameter(parameters::noTips());
    runCommand<actionActivate>();
  }
  if (aForce) {
    setParameterFlag(parameters::force());
    if (!aLocal) eraseParameter(parameters::local());
    if (!aNoCompare) eraseParameter(parameters::noCompare());
  }
}
