// unAssign: the update with delivery unit and vendor present but empty.
#include "kelp/actions/sequences.h"

#include "kelp/actions/sequence_steps.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"

using namespace RepositoryAccess;

void runUnAssignSequence() {
  eraseParameter(parameters::deliveryUnit());
  eraseParameter(parameters::vendor());
  setParameterValue(parameters::deliveryUnit(), zqtc::string());
  setParameterValue(parameters::vendor(), zqtc::string());
  runStep<actionUpdate>("-update");
}
