#include "kelp/command_line/dispatcher.h"

#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/utils.h"

using namespace RepositoryAccess;

namespace {

// The row with a runner whose name equals theWord without regard to case,
// or null.
const Action* findAction(const zqtc::string& theWord) {
  for (const Action& anAction : installedActions()) {
    if (anAction.itsRunner != nullptr && matchesIgnoreCase(anAction.itsName(), theWord))
      return &anAction;
  }
  return nullptr;
}

// The setup of theAction's flags, then its runner.
void runAction(const Action& theAction) {
  if ((theAction.itsSetup & setup::locksWorkSpace) != 0) {
    workSpace().openWorkSpace(true);
  } else if ((theAction.itsSetup & setup::opensWorkSpace) != 0) {
    workSpace().openWorkSpace(false);
  }
  if ((theAction.itsSetup & setup::connects) != 0) repositoryConnection().connect();
  theAction.itsRunner();
}

}  // namespace

void dispatchAction() {
  const Action* anAction = findAction(getParameterValue(parameters::action()));
  if (anAction == nullptr) anAction = findAction(actions::help().getValue());
  if (anAction == nullptr) KELP_FAIL("aHelp", "Internal error. No help action.");
  runAction(*anAction);
}
